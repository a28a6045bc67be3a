#include "till/network-printers/NetworkTaskLinks.h"

#include "till/network-printers/PrinterStatusQuery.h"

namespace kovra {

PrintTaskStatus::Code NetworkTaskLinks::openTaskLink(const std::string& address) {
    return m_links.openTaskLink(address);
}

PrintTaskStatus::Code NetworkTaskLinks::sendOnTaskLink(const std::string& address, std::string_view bytes) {
    return m_links.sendOnTaskLink(address, bytes);
}

namespace {

// How long a printer that answered no status is left unasked.
constexpr std::chrono::minutes askSilentPrinterAgainAfter{5};

} // namespace

std::optional<PrinterCondition> NetworkTaskLinks::afterTicket(const std::string& address) {
    if (!m_links.confirmDelivery(address))
        return std::nullopt;
    if (!worthAsking(address))
        return PrinterCondition{};
    const PrinterCondition condition = m_links.askStatus(address, statusTimeout);
    rememberAnswer(address, condition.answered);
    // No answer may mean that the printer dropped the connection after
    // taking the bytes into its buffer unread, as a printer that resets does.
    if (!condition.answered && !m_links.confirmDelivery(address))
        return std::nullopt;
    return condition;
}

PrinterCondition NetworkTaskLinks::probe(const std::string& address) {
    if (const std::optional<PrinterCondition> onLink = m_links.askAwaitingPrinter(address, statusTimeout))
        return onLink->answered ? *onLink : PrinterCondition::unreachable();
    PrinterCondition condition = probePrinter(m_network, address, m_timeouts, statusTimeout);
    if (condition.answered)
        return condition;
    // Said nothing: reachable is all that can be known, and a printer that
    // cannot be reached is offline.
    if (!condition.online)
        return PrinterCondition::unreachable();
    return PrinterCondition{.answered = true, .online = true, .reasons = {}};
}

bool NetworkTaskLinks::worthAsking(const std::string& address) {
    const std::lock_guard lock(m_silentMutex);
    const auto silent = m_silentSince.find(address);
    return silent == m_silentSince.end() ||
           std::chrono::steady_clock::now() - silent->second >= askSilentPrinterAgainAfter;
}

void NetworkTaskLinks::rememberAnswer(const std::string& address, bool answered) {
    const std::lock_guard lock(m_silentMutex);
    if (answered)
        m_silentSince.erase(address);
    else
        m_silentSince[address] = std::chrono::steady_clock::now();
}

} // namespace kovra
