#pragma once

#include "platform/network/ConnectProbeLimits.h"
#include "platform/network/TcpSocket.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kovra {

// Makes TCP sockets, and probes many addresses at once. The real one is PosixTcpNetwork; unit tests pass
// doubles that script connects and sends.
class TcpNetwork {
public:
    virtual ~TcpNetwork() = default;
    // A new IPv4 TCP socket, or nullptr when the system could not make one.
    virtual std::unique_ptr<TcpSocket> openSocket() = 0;

    // Tries a connect to every address (host byte order) on `port` within
    // `limits`, and answers those that accepted, in the order they accepted;
    // nullopt when the search could not start at all.
    virtual std::optional<std::vector<std::uint32_t>>
    acceptingAddresses(std::span<const std::uint32_t> addresses, std::uint16_t port,
                       const ConnectProbeLimits& limits) = 0;
};

} // namespace kovra
