/*
 * Switches the autostart entry on by copying the shared file into the given folder, and off by
 * deleting that copy, with file errors returned as report text instead of thrown.
 */
#include "till/shell/AutostartEntry.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace kovra {

AutostartEntry::Report AutostartEntry::enable(const std::string& sharedEntry,
                                              const std::string& autostartDirectory) {
    std::error_code error;
    const fs::path target = fs::path(autostartDirectory) / fileName;
    if (!fs::is_regular_file(sharedEntry, error))
        return {false, "no autostart entry at " + sharedEntry + " (is the kovratill package installed?)"};
    // An entry that is there may carry the user's own changes (an Exec line
    // with switches): it stays.
    if (fs::exists(fs::symlink_status(target, error)))
        return {true, "autostart is already on: " + target.string()};
    // The lookup above can leave an error for a missing target; success here clears it, also when
    // the folder already exists.
    fs::create_directories(autostartDirectory, error);
    // With no overwrite option, an entry created since the check fails the copy and stays.
    if (!error)
        fs::copy_file(sharedEntry, target, fs::copy_options::none, error);
    if (error)
        return {false, "cannot write " + target.string() + ": " + error.message()};
    return {true, "autostart is on: the till starts with your session (" + target.string() + ")"};
}

AutostartEntry::Report AutostartEntry::disable(const std::string& autostartDirectory) {
    const fs::path target = fs::path(autostartDirectory) / fileName;
    std::error_code error;
    // A missing entry gives false with no error, so switching off twice succeeds.
    const bool removed = fs::remove(target, error);
    if (error)
        return {false, "cannot remove " + target.string() + ": " + error.message()};
    return {true, removed ? "autostart is off: removed " + target.string() : "autostart was already off"};
}

} // namespace kovra
