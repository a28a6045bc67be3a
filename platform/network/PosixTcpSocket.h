#pragma once

#include "platform/network/TcpSocket.h"
#include "platform/system/UniqueFd.h"

#include <utility>

namespace kovra {

// A TCP socket over the POSIX socket calls.
class PosixTcpSocket final : public TcpSocket {
public:
    explicit PosixTcpSocket(UniqueFd descriptor) : m_descriptor(std::move(descriptor)) {}
    ~PosixTcpSocket() override;
    PosixTcpSocket(const PosixTcpSocket&) = delete;
    PosixTcpSocket& operator=(const PosixTcpSocket&) = delete;

    bool makeNonBlocking() override;
    TcpConnectResult connect(std::uint32_t ipv4, std::uint16_t port,
                             std::chrono::milliseconds timeout) override;
    bool sendAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds stallLimit) override;
    std::optional<std::size_t> receiveSome(std::span<std::uint8_t> buffer,
                                           std::chrono::milliseconds timeout) override;
    void finish(std::chrono::milliseconds stallLimit) override;
    bool awaitAcknowledged(std::chrono::milliseconds stallLimit) override;

private:
    // True when the peer has closed its side (end of stream read).
    bool discardInput();

    UniqueFd m_descriptor;
};

} // namespace kovra
