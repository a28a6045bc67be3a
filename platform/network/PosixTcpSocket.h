#pragma once

#include "platform/network/TcpSocket.h"

namespace kovra {

// A TCP socket over the POSIX socket calls. Closing the descriptor is the
// destructor's job.
class PosixTcpSocket final : public TcpSocket {
public:
    explicit PosixTcpSocket(int descriptor) : m_descriptor(descriptor) {}
    ~PosixTcpSocket() override;
    PosixTcpSocket(const PosixTcpSocket&) = delete;
    PosixTcpSocket& operator=(const PosixTcpSocket&) = delete;

    bool makeNonBlocking() override;
    TcpConnectResult connect(std::uint32_t ipv4, std::uint16_t port,
                             std::chrono::milliseconds timeout) override;
    bool sendAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds stallLimit) override;
    void finish(std::chrono::milliseconds stallLimit) override;

private:
    // True when the peer has closed its side (end of stream read).
    bool discardInput();

    int m_descriptor;
};

} // namespace kovra
