/*
 * Keeps the task links in a map by address, behind one mutex that is held through network waits
 * too, so a slow printer also delays callers for other printers. A link enters the map only once
 * it is connected and stays, even after a failed send, until closeTaskLinks empties the map.
 */
#include "till/network-printers/PrinterLinkTable.h"

#include "platform/system/Diagnostics.h"
#include "till/network-printers/PrinterStatusQuery.h"

namespace kovra {

PrinterLinkTable::PrinterLinkTable(TcpNetwork& network, NetTimeouts timeouts)
    : m_network(network), m_timeouts(timeouts) {}

PrintTaskStatus::Code PrinterLinkTable::openTaskLink(std::string_view address) {
    std::lock_guard lock(m_mutex);
    if (const auto found = m_links.find(address); found != m_links.end() && found->second.connected())
        return PrintTaskStatus::Ok;
    NetPrinterLink link{std::string(address)};
    link.adoptSocket(m_network.openSocket());
    // The socket must be non-blocking before connect is tried. If openSocket gave a null pointer,
    // makeNonBlocking returns false and the result is the same as for a silent printer.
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
    // The qualification is needed, as the member of the same name hides the free function.
    return kovra::askStatus(found->second, timeout);
}

void PrinterLinkTable::closeTaskLinks() {
    std::lock_guard lock(m_mutex);
    // Each link is closed before the map is cleared, since destroying it alone would skip the wait
    // for bytes still under way. The waits run one after another.
    for (auto& [address, link] : m_links)
        link.close(m_timeouts.sendStall);
    m_links.clear();
}

std::size_t PrinterLinkTable::openLinkCount() const {
    std::lock_guard lock(m_mutex);
    return m_links.size();
}

} // namespace kovra
