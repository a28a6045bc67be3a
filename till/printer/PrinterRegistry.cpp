#include "till/printer/PrinterRegistry.h"

namespace kovra {

PrinterSession& PrinterRegistry::findOrCreateSession(const std::u16string& key) {
    return m_sessions[key];
}

void PrinterRegistry::remove(const std::u16string& key) {
    m_sessions.erase(key);
}

void PrinterRegistry::loadProfile(const std::u16string& key, std::u16string_view model) {
    findOrCreateSession(key).profile = m_profiles.read(model);
}

void PrinterRegistry::reloadKitchenProfile() {
    loadProfile(std::u16string(kitchenKey), kitchenModel);
}

void PrinterRegistry::closeAllPrinters() {
    for (auto& [key, session] : m_sessions)
        session.close();
}

void PrinterRegistry::claimOpenedPrinters(PageId page) {
    for (auto& [key, session] : m_sessions) {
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
