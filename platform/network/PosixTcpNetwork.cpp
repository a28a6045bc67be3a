/*
 * Makes close-on-exec IPv4 TCP sockets and passes searches over many addresses to a fresh
 * EpollConnectProbe for each call.
 */
#include "platform/network/PosixTcpNetwork.h"

#include "platform/network/EpollConnectProbe.h"
#include "platform/network/PosixTcpSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <utility>

namespace kovra {

PosixTcpNetwork& PosixTcpNetwork::shared() {
    static PosixTcpNetwork network;
    return network;
}

std::unique_ptr<TcpSocket> PosixTcpNetwork::openSocket() {
    // The socket starts out blocking, so makeNonBlocking() has to come before connect() for the
    // connect's time limit to hold.
    UniqueFd descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!descriptor.valid())
        return nullptr;
    return std::make_unique<PosixTcpSocket>(std::move(descriptor));
}

std::optional<std::vector<std::uint32_t>>
PosixTcpNetwork::acceptingAddresses(std::span<const std::uint32_t> addresses, std::uint16_t port,
                                    const ConnectProbeLimits& limits) {
    return EpollConnectProbe().acceptingAddresses(addresses, port, limits);
}

} // namespace kovra
