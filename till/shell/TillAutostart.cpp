/*
 * Switches autostart on through either the systemd unit or the desktop entry, and off through
 * both. Each switch folds the unit manager's result and the entry's into one report, so a
 * half-done change fails but still says which half worked. Nothing is remembered between calls:
 * the entry files are read afresh.
 */
#include "till/shell/TillAutostart.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace kovra {

namespace {

std::optional<std::string> contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

} // namespace

TillAutostart::TillAutostart(UserServiceManager& manager, std::string sharedEntry,
                             std::string autostartDirectory)
    : m_manager(manager), m_sharedEntry(std::move(sharedEntry)),
      m_autostartDirectory(std::move(autostartDirectory)) {}

std::string TillAutostart::entryPath() const {
    return (fs::path(m_autostartDirectory) / AutostartEntry::fileName).string();
}

// Compares the two files byte for byte. No entry in the autostart folder gives false; an entry
// whose shared counterpart cannot be read counts as the user's own, and so is kept.
bool TillAutostart::userHasOwnEntry() const {
    const auto entry = contentsOf(entryPath());
    return entry && entry != contentsOf(m_sharedEntry);
}

AutostartEntry::Report TillAutostart::enable() {
    if (userHasOwnEntry() || !m_manager.runsGraphicalSession())
        return AutostartEntry::enable(m_sharedEntry, m_autostartDirectory);
    const UnitFileChange change = m_manager.enable(unitName);
    if (change != UnitFileChange::Changed && change != UnitFileChange::AlreadySo)
        return AutostartEntry::enable(m_sharedEntry, m_autostartDirectory);
    std::string message =
        change == UnitFileChange::Changed
            ? std::string("autostart is on: systemd starts the till with your session (") + unitName + ")"
            : std::string("autostart is already on: ") + unitName + " is enabled";
    std::error_code error;
    // A missing file is no error: remove returns false and the message stays as it is. A real
    // error fails the report although the unit is already enabled, since the entry left behind
    // would start a second till.
    if (fs::remove(entryPath(), error))
        message += "; removed " + entryPath() + ", which would start a second till";
    if (error)
        return {false, message + "; cannot remove " + entryPath() + ": " + error.message()};
    return {true, message};
}

AutostartEntry::Report TillAutostart::disable() {
    // Both are undone before either result is looked at, so a refusal by systemd does not leave
    // the entry in place.
    const UnitFileChange change = m_manager.disable(unitName);
    const AutostartEntry::Report entry = AutostartEntry::disable(m_autostartDirectory);
    if (change == UnitFileChange::Refused)
        return {false, std::string("systemd refused to disable ") + unitName + "; " + entry.message};
    if (change != UnitFileChange::Changed)
        return entry;
    const std::string disabled = std::string("autostart is off: disabled ") + unitName;
    if (!entry.succeeded)
        return {false, disabled + "; " + entry.message};
    // The entry's own words say whether there was one to remove.
    const std::string removedPrefix = "autostart is off: ";
    // Avoids saying "autostart is off" twice: an entry message "autostart is off: removed F" ends
    // up as "autostart is off: disabled kovratill.service, removed F".
    if (entry.message.starts_with(removedPrefix))
        return {true, disabled + ", " + entry.message.substr(removedPrefix.size())};
    return {true, disabled};
}

} // namespace kovra
