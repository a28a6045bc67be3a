#pragma once

#include "platform/network/TcpNetwork.h"
#include "till/network-printers/NetTimeouts.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kovra {

// One TCP connection to a network printer on port 9100: a task link of a
// print task document or one of the six kitchen slots.
class NetPrinterLink {
public:
    static constexpr std::uint16_t printerPort = 9100;

    NetPrinterLink() = default;
    explicit NetPrinterLink(std::string addressText) { setAddress(std::move(addressText)); }

    // The address as the page gave it; empty means "no printer" for a slot.
    const std::string& addressText() const { return m_addressText; }
    void setAddress(std::string addressText);
    void clearAddress() { setAddress({}); }

    bool hasSocket() const { return m_socket != nullptr; }
    bool connected() const { return m_connected; }

    // Replaces the socket (closing any earlier one); the link is then not
    // connected.
    void adoptSocket(std::unique_ptr<TcpSocket> socket);
    bool makeNonBlocking();
    // Connects the adopted socket to the address, port 9100. Text that is no
    // address is a printer that cannot answer.
    TcpConnectResult connect(std::chrono::milliseconds timeout);
    // Every byte, or false. A link without a socket cannot send.
    bool send(std::span<const std::uint8_t> bytes, std::chrono::milliseconds stallLimit);
    // Every byte sent so far reached the printer, and the link still stands.
    bool awaitAcknowledged(std::chrono::milliseconds stallLimit);
    // Waits at most `timeout` for what the printer sends back (see
    // TcpSocket::receiveSome). A link without a socket reads as closed.
    std::optional<std::size_t> receiveSome(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);
    // Ends the connection once the printer has every byte sent (waiting at
    // most `stallLimit` without progress) and closes the socket. A link whose
    // send failed is closed at once: waiting for that printer again helps no one.
    // Input the printer sent and nobody read (an answer that came late) is
    // read away first, for closing a socket with unread input resets the
    // connection and drops what the printer has not yet taken.
    void close(std::chrono::milliseconds stallLimit);

private:
    std::string m_addressText;
    std::optional<std::uint32_t> m_address;
    std::unique_ptr<TcpSocket> m_socket;
    bool m_connected = false;
    bool m_broken = false; // a send failed: the printer has a part of a command
};

} // namespace kovra
