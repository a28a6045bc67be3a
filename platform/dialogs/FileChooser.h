#pragma once

#include <optional>
#include <string>

namespace kovra {

struct FileFilter {
    std::string name;    // shown to the user, UTF-8
    std::string pattern; // a glob such as "*.mp3"
};

// An open-file dialog with no owner and the system's default title; the file
// must exist. Answers the chosen full path, or nothing when cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<std::string> chooseExistingFile(const FileFilter& filter) = 0;
};

} // namespace kovra
