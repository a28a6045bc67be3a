#pragma once

#include <string>

namespace kovra {

// Where the till's own files are, found from the directory of its executable
// so that one binary works in the build tree and when installed under any
// prefix. The build tree keeps the web-process module beside the program;
// an installation keeps it under PREFIX/lib/kovratill and its shared files
// (sample profiles, demo page, autostart entry) under PREFIX/share/kovratill.
struct InstallLayout {
    std::string webExtensionsDirectory;
    std::string sharedDataDirectory;
    // False in the build tree: there the till keeps working in the directory
    // it was started from, which tests and scripts rely on.
    bool installed = false;

    static InstallLayout forExecutableDirectory(const std::string& executableDirectory);
};

} // namespace kovra
