#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kovra {

// How a connection attempt ended. A printer that refuses, cannot be reached
// or stays silent past the time limit "did not answer"; anything else the
// socket reports is an error of its own.
enum class TcpConnectResult { Connected, NoAnswer, SocketError };

// One TCP socket to a network printer. The real one is PosixTcpSocket; unit
// tests pass doubles through TcpNetwork.
class TcpSocket {
public:
    virtual ~TcpSocket() = default;

    // Printers are driven with non-blocking sockets so that no call can hang
    // the page for longer than its time limit.
    virtual bool makeNonBlocking() = 0;

    // Connects to ipv4 (host byte order) and waits at most `timeout`. The
    // connection counts only when the socket became writable and reports no
    // pending error.
    virtual TcpConnectResult connect(std::uint32_t ipv4, std::uint16_t port,
                                     std::chrono::milliseconds timeout) = 0;

    // Sends every byte, waiting for room in the socket buffer as often as
    // needed. Fails when the socket reports an error, or when the peer takes
    // no byte at all for `stallLimit`.
    virtual bool sendAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds stallLimit) = 0;

    // Waits at most `timeout` for input and takes what has arrived, up to the
    // buffer's size: the count, 0 when nothing came in time, nullopt when the
    // peer closed or reset the connection or the socket failed.
    virtual std::optional<std::size_t> receiveSome(std::span<std::uint8_t> buffer,
                                                   std::chrono::milliseconds timeout) = 0;

    // Ends the connection in order: no more bytes from us, then a wait until
    // the peer has acknowledged every byte sent (at most `stallLimit` without
    // progress), so that closing cannot take the end of a ticket with it. The
    // descriptor itself goes with the object.
    virtual void finish(std::chrono::milliseconds stallLimit) = 0;

    // Waits until the peer has acknowledged every byte sent (at most
    // `stallLimit` without progress), keeping the connection open. False
    // when it stalled, or the connection failed or was reset: the printer
    // may not have all of it.
    virtual bool awaitAcknowledged(std::chrono::milliseconds stallLimit) = 0;
};

} // namespace kovra
