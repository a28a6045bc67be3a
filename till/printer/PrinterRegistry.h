#pragma once

#include "till/printer/PrinterSession.h"
#include "till/printer/ProfileDirectory.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace kovra {

// The web process's printers by key (normally a spooler printer name): an
// ordered map compared exactly, letter case included. Looking a key up creates
// its entry, and entries are removed only by closing an open printer with
// closeCurPrinter, so the map lives as long as the process.
class PrinterRegistry {
public:
    // The key whose command set every network (kitchen) printer uses, and the
    // model it is loaded from on each new JavaScript context.
    static constexpr std::string_view kitchenKey = "MULTIKITCHEN";
    static constexpr std::string_view kitchenModel = "8007M";

    explicit PrinterRegistry(ProfileDirectory profiles = ProfileDirectory())
        : m_profiles(std::move(profiles)) {}

    // The key's entry, created closed with an all-zero profile when missing.
    // The reference stays valid until the entry is removed.
    PrinterSession& findOrCreateSession(const std::string& key);
    bool contains(const std::string& key) const { return m_sessions.contains(key); }
    std::size_t size() const { return m_sessions.size(); }
    // Removes the entry, closing its printer.
    void remove(const std::string& key);

    // Replaces the key's command set with the model's (from zeros). The
    // entry's printer and model are left as they are.
    void loadProfile(const std::string& key, std::string_view model);
    // Reloads "MULTIKITCHEN" from "8007M", undoing what printing wrote into it.
    void reloadKitchenProfile();
    PrinterProfile& kitchenProfile() { return findOrCreateSession(std::string(kitchenKey)).profile; }

    // Closes every open printer and keeps the entries and their profiles.
    void closeAllPrinters();
    // Marks the printers that a call of `page` left newly open as that page's.
    void claimOpenedPrinters(PageId page);
    // Closes the printers that `page` opened, keeping the entries and their
    // profiles (a document of that page went away).
    void closePrintersOpenedBy(PageId page);

    const ProfileDirectory& profiles() const { return m_profiles; }

private:
    ProfileDirectory m_profiles;
    std::map<std::string, PrinterSession> m_sessions;
};

} // namespace kovra
