#include "till/network-printers/NetworkTaskLinks.h"

namespace kovra {

PrintTaskStatus::Code NetworkTaskLinks::openTaskLink(const std::string& address) {
    return m_links.openTaskLink(address);
}

PrintTaskStatus::Code NetworkTaskLinks::sendOnTaskLink(const std::string& address, std::string_view bytes) {
    return m_links.sendOnTaskLink(address, bytes);
}

std::optional<PrinterCondition> NetworkTaskLinks::afterTicket(const std::string& address) {
    if (!m_links.confirmDelivery(address))
        return std::nullopt;
    return PrinterCondition{};
}

PrinterCondition NetworkTaskLinks::probe(const std::string& address) {
    NetPrinterLink link{address};
    link.adoptSocket(m_network.openSocket());
    if (!link.makeNonBlocking() || link.connect(m_timeouts.connect) != TcpConnectResult::Connected)
        return PrinterCondition{.answered = true, .online = false, .reasons = {"offline-report"}};
    link.close(m_timeouts.sendStall);
    // It takes a connection again; a printer that says no more is ready as
    // far as anyone can tell.
    return PrinterCondition{.answered = true, .online = true, .reasons = {}};
}

} // namespace kovra
