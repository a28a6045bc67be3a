/*
 * Keeps printer sessions in a map by key and closes them all at once or by the page that opened
 * them. Closing leaves the entry in the map; only remove erases it.
 */
#include "till/printer/PrinterRegistry.h"

namespace kovra {

PrinterSession& PrinterRegistry::findOrCreateSession(const std::string& key) {
    return m_sessions[key];
}

void PrinterRegistry::remove(const std::string& key) {
    m_sessions.erase(key);
}

void PrinterRegistry::loadProfile(const std::string& key, std::string_view model) {
    findOrCreateSession(key).profile = m_profiles.read(model);
}

void PrinterRegistry::reloadKitchenProfile() {
    loadProfile(std::string(kitchenKey), kitchenModel);
}

void PrinterRegistry::closeAllPrinters() {
    for (auto& [key, session] : m_sessions)
        session.close();
}

void PrinterRegistry::claimOpenedPrinters(PageId page) {
    for (auto& [key, session] : m_sessions) {
        // Printers that already have an owner keep it, so a later call from another page does not
        // take them over.
        if (session.isOpen() && session.openedBy == noPage)
            session.openedBy = page;
    }
}

void PrinterRegistry::closePrintersOpenedBy(PageId page) {
    for (auto& [key, session] : m_sessions) {
        if (session.openedBy == page)
            session.close();
    }
}

} // namespace kovra
