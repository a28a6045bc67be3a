#pragma once

#include "till/printer/PrinterProfile.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

class ParsedProfiles;

// The folder of printer model profiles: "<model>.ini" per model, "normal.ini"
// for the empty model. The default folder is "dev" relative to the current
// directory at the time the file is looked at, as the tills install it.
class ProfileDirectory {
public:
    // Profiles change when a till is set up, not while it serves: a file is
    // looked at again at most this often.
    static constexpr std::chrono::milliseconds defaultRecheckInterval{1000};
    static constexpr std::chrono::milliseconds recheckEveryRead{0};

    explicit ProfileDirectory(std::string folder = "dev",
                              std::chrono::milliseconds recheckInterval = defaultRecheckInterval);

    // The model's command set, from zeros: absent files, sections and keys
    // leave their fields 0. A model name that could leave the folder reads as
    // a missing file. Every call hands out a fresh copy, which the printing
    // code may write its parameters into. A file is parsed again only when
    // it changed (or another file took its path) since it was last read;
    // a change within the recheck interval after the file was last looked
    // at shows once the interval has passed.
    PrinterProfile read(std::string_view model) const;

    // The models that have a profile file (UTF-8 names without ".ini"), in the
    // order the file system lists them; empty when there is none or no folder.
    std::vector<std::string> modelNames() const;

    // False for a name holding a path separator, ".." or a NUL character:
    // such a name would reach files outside the folder, or a file of another
    // name.
    static bool isSafeModelName(std::string_view model);

    const std::string& folder() const { return m_folder; }

private:
    std::string pathOf(std::string_view model) const;

    std::string m_folder;
    // Shared by copies of the directory: entries are told apart by the file
    // they came from, not by the folder's name.
    std::shared_ptr<ParsedProfiles> m_parsed;
};

} // namespace kovra
