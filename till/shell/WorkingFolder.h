#pragma once

#include "browser/ProcessCommandLine.h"
#include "till/shell/InstallLayout.h"

#include <optional>
#include <string>

namespace kovra {

// The folder the till works in: its printer profiles (dev/*.ini), console.log,
// cache and the companion service (node-service/) are all found relative to
// the current directory, by the UI process and by the web process that
// inherits it. So the folder is entered before the browser engine starts.
class WorkingFolder {
public:
    // "--working-dir=DIR" wins (relative to `currentDirectory`); an installed
    // till uses DATA_HOME/kovratill; a till run from the build tree stays
    // where it was started (nothing).
    static std::optional<std::string> choose(const ProcessCommandLine& commandLine,
                                             const InstallLayout& layout, const std::string& currentDirectory,
                                             const std::string& dataHome);

    // Creates the folder and copies the sample profiles and the sample
    // companion service into it. A sample folder that already exists there
    // belongs to the site and is left as it is, even when files are missing
    // from it; no file is ever overwritten. Returns an error text, empty on
    // success (a sample that cannot be copied is not an error: the till still
    // runs without it).
    static std::string prepare(const std::string& folder, const std::string& samplesDirectory);

    // Makes the folder the process's current directory; an error text, or
    // empty on success.
    static std::string enter(const std::string& folder);

    static constexpr const char* sampleFolders[] = {"dev", "node-service"};
};

} // namespace kovra
