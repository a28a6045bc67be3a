/*
 * Wraps one printer socket and tracks its state in two flags: m_connected is set by a successful
 * connect, m_broken by a failed send or acknowledgement wait. A socket must be adopted, and the
 * address set, before connect; adopting or closing clears both flags.
 */
#include "till/network-printers/NetPrinterLink.h"

#include "platform/network/Ipv4Address.h"

namespace kovra {

// Does not touch the socket: a connection already open stays with the old printer, and the new
// address counts from the next connect.
void NetPrinterLink::setAddress(std::string addressText) {
    m_addressText = std::move(addressText);
    m_address = Ipv4Address::parse(m_addressText);
}

void NetPrinterLink::adoptSocket(std::unique_ptr<TcpSocket> socket) {
    m_socket = std::move(socket);
    m_connected = false;
    m_broken = false;
}

bool NetPrinterLink::makeNonBlocking() {
    return m_socket && m_socket->makeNonBlocking();
}

TcpConnectResult NetPrinterLink::connect(std::chrono::milliseconds timeout) {
    // Cleared first, so that the early returns below leave the link not connected.
    m_connected = false;
    if (!m_socket)
        return TcpConnectResult::SocketError;
    if (!m_address)
        return TcpConnectResult::NoAnswer;
    const TcpConnectResult result = m_socket->connect(*m_address, printerPort, timeout);
    m_connected = result == TcpConnectResult::Connected;
    return result;
}

bool NetPrinterLink::send(std::span<const std::uint8_t> bytes, std::chrono::milliseconds stallLimit) {
    if (!m_socket)
        return false;
    if (m_socket->sendAll(bytes, stallLimit))
        return true;
    // m_connected stays set, so this flag is what keeps close and awaitAcknowledged from waiting
    // on the printer again.
    m_broken = true;
    return false;
}

bool NetPrinterLink::awaitAcknowledged(std::chrono::milliseconds stallLimit) {
    if (!m_socket || !m_connected || m_broken)
        return false;
    if (m_socket->awaitAcknowledged(stallLimit))
        return true;
    m_broken = true;
    return false;
}

std::optional<std::size_t> NetPrinterLink::receiveSome(std::span<std::uint8_t> buffer,
                                                       std::chrono::milliseconds timeout) {
    if (!m_socket)
        return std::nullopt;
    return m_socket->receiveSome(buffer, timeout);
}

void NetPrinterLink::close(std::chrono::milliseconds stallLimit) {
    if (m_socket && m_connected && !m_broken)
        m_socket->finish(stallLimit);
    m_socket.reset();
    m_connected = false;
    m_broken = false;
}

} // namespace kovra
