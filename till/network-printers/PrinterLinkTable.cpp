#include "till/network-printers/PrinterLinkTable.h"

#include "platform/system/Diagnostics.h"
#include "till/network-printers/PrinterStatusQuery.h"
#include "till/print-tasks/JournalTicket.h"
#include "till/printer/EscPosCommands.h"

#include <utility>

namespace kovra {

PrinterLinkTable::PrinterLinkTable(TcpNetwork& network, NetTimeouts timeouts)
    : m_network(network), m_timeouts(timeouts) {}

PrintTaskStatus::Code PrinterLinkTable::openTaskLink(std::string_view address) {
    std::lock_guard lock(m_mutex);
    if (auto found = m_links.find(address); found != m_links.end() && found->second.connected()) {
        // A kept link that is decided by now (the printer answered, or ended
        // it) is closed, and the document connects afresh.
        if (const auto awaited = m_awaited.find(address); awaited != m_awaited.end())
            settle(found->first, found->second, awaited->second);
        if (const auto still = m_links.find(address); still != m_links.end()) {
            m_kept.erase(still->first);
            return PrintTaskStatus::Ok;
        }
    }
    NetPrinterLink link{std::string(address)};
    link.adoptSocket(m_network.openSocket());
    if (!link.makeNonBlocking() || link.connect(m_timeouts.connect) != TcpConnectResult::Connected) {
        // The link goes with `link`: a connect still under way must not be
        // taken for a connection by the next document.
        return PrintTaskStatus::PrinterNoAnswer;
    }
    m_links.insert_or_assign(std::string(address), std::move(link));
    return PrintTaskStatus::Ok;
}

PrintTaskStatus::Code PrinterLinkTable::sendOnTaskLink(std::string_view address,
                                                       std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    const auto found = m_links.find(address);
    if (found == m_links.end() || !found->second.connected())
        return PrintTaskStatus::Ok;
    if (found->second.send(bytes, m_timeouts.sendStall))
        return PrintTaskStatus::Ok;
    // The link stays in the map marked as broken: confirmDelivery then answers false, and
    // closeTaskLinks drops it without waiting.
    diagnostic("net", "printer " + std::string(address) + " did not take the whole document");
    return PrintTaskStatus::SendFailed;
}

// Takes no lock itself, for the overload it calls does, and std::mutex must not be locked twice by
// one thread.
PrintTaskStatus::Code PrinterLinkTable::sendOnTaskLink(std::string_view address, std::string_view bytes) {
    return sendOnTaskLink(address,
                          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool PrinterLinkTable::confirmDelivery(std::string_view address) {
    std::lock_guard lock(m_mutex);
    const auto found = m_links.find(address);
    if (found == m_links.end() || !found->second.connected())
        return false;
    if (found->second.awaitAcknowledged(m_timeouts.sendStall))
        return true;
    diagnostic("net",
               "printer " + std::string(address) + " dropped the connection before it had the whole ticket");
    return false;
}

PrinterCondition PrinterLinkTable::askStatus(std::string_view address, std::chrono::milliseconds timeout) {
    std::lock_guard lock(m_mutex);
    const auto found = m_links.find(address);
    if (found == m_links.end() || !found->second.connected())
        return {};
    const auto awaited = m_awaited.find(address);
    if (awaited == m_awaited.end())
        return kovra::askStatus(found->second, timeout);
    // The status question reads away what came before it: an answer to the
    // process ID already there is taken first.
    if (settle(found->first, found->second, awaited->second))
        return m_links.contains(address) ? kovra::askStatus(found->second, timeout) : PrinterCondition{};
    PrinterCondition condition = kovra::askStatus(found->second, timeout);
    if (condition.answered)
        awaited->second.extend(giveUpAt());
    return condition;
}

bool PrinterLinkTable::askForConfirmation(std::string_view address, std::int64_t ticket) {
    std::lock_guard lock(m_mutex);
    const auto found = m_links.find(address);
    if (found == m_links.end() || !found->second.connected())
        return false;
    const std::string key(address);
    const AwaitedConfirmation::ProcessId id = AwaitedConfirmation::processIdNumber(m_processIds++);
    m_awaited[key].expect(id, ticket, giveUpAt());
    const Bytes request = EscPosCommands::processIdRequest(id);
    if (!found->second.send(std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()),
                            m_timeouts.sendStall))
        decide(key, false, "the printer did not take the request to confirm the ticket");
    return true;
}

bool PrinterLinkTable::awaitsConfirmation(std::string_view address) const {
    std::lock_guard lock(m_mutex);
    return m_awaited.contains(address);
}

std::vector<TicketConfirmation> PrinterLinkTable::takeConfirmations() {
    std::lock_guard lock(m_mutex);
    for (auto awaited = m_awaited.begin(); awaited != m_awaited.end();) {
        const std::string address = (awaited++)->first;
        const auto link = m_links.find(address);
        if (link == m_links.end())
            decide(address, false, "the printer's connection ended before it confirmed the ticket");
        else
            settle(address, link->second, m_awaited.at(address));
    }
    return std::exchange(m_decided, {});
}

std::optional<PrinterCondition> PrinterLinkTable::askAwaitingPrinter(std::string_view address,
                                                                     std::chrono::milliseconds timeout) {
    std::lock_guard lock(m_mutex);
    const auto awaited = m_awaited.find(address);
    const auto link = m_links.find(address);
    if (awaited == m_awaited.end() || link == m_links.end())
        return std::nullopt;
    const std::string key(address);
    if (settle(key, link->second, awaited->second))
        return std::nullopt;
    const PrinterCondition condition = kovra::askStatus(link->second, timeout);
    if (!condition.answered) {
        decide(key, false, "the printer stopped answering on the ticket's connection");
        closeIfKept(link);
        return condition;
    }
    awaited->second.extend(giveUpAt());
    return condition;
}

void PrinterLinkTable::closeTaskLinks() {
    std::lock_guard lock(m_mutex);
    for (auto link = m_links.begin(); link != m_links.end();) {
        if (m_awaited.contains(link->first) && link->second.connected()) {
            m_kept.insert(link->first);
            ++link;
            continue;
        }
        link->second.close(m_timeouts.sendStall);
        link = m_links.erase(link);
    }
}

std::size_t PrinterLinkTable::openLinkCount() const {
    std::lock_guard lock(m_mutex);
    return m_links.size();
}

bool PrinterLinkTable::settle(const std::string& address, NetPrinterLink& link,
                              AwaitedConfirmation& awaited) {
    switch (awaited.readArrived(link)) {
    case AwaitedConfirmation::Heard::Answer:
        decide(address, true, {});
        break;
    case AwaitedConfirmation::Heard::LinkEnded:
        decide(address, false, "the printer's connection ended before it confirmed the ticket");
        break;
    case AwaitedConfirmation::Heard::Nothing:
        if (!awaited.expired(AwaitedConfirmation::Clock::now()))
            return false;
        decide(address, false, "the printer did not confirm the ticket in time");
        break;
    }
    closeIfKept(m_links.find(address));
    return true;
}

void PrinterLinkTable::decide(const std::string& address, bool printed, std::string why) {
    const auto awaited = m_awaited.find(address);
    if (awaited == m_awaited.end())
        return;
    m_decided.push_back(TicketConfirmation{.printer = networkPrinterKey(address),
                                           .tickets = awaited->second.tickets(),
                                           .printed = printed,
                                           .why = std::move(why)});
    m_awaited.erase(awaited);
}

PrinterLinkTable::Links::iterator PrinterLinkTable::closeIfKept(Links::iterator link) {
    if (link == m_links.end() || !m_kept.contains(link->first))
        return link;
    m_kept.erase(link->first);
    link->second.close(m_timeouts.sendStall);
    return m_links.erase(link);
}

AwaitedConfirmation::Clock::time_point PrinterLinkTable::giveUpAt() const {
    return AwaitedConfirmation::Clock::now() + m_timeouts.confirmation;
}

} // namespace kovra
