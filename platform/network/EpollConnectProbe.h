#pragma once

#include "platform/network/ConnectProbeLimits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kovra {

// Tries a TCP connect to each of many addresses on one port, all from one
// thread: non-blocking connects in flight on one epoll set, each ended by its
// own deadline, by a refusal or by the accept. Which addresses accepted is
// the whole answer; the connections are closed at once.
class EpollConnectProbe {
public:
    // Descriptors left to the rest of the process (the page's own
    // connections, files, pipes to helpers) while a probe runs.
    static constexpr std::size_t defaultDescriptorReserve = 256;

    explicit EpollConnectProbe(std::size_t descriptorReserve = defaultDescriptorReserve)
        : m_descriptorReserve(descriptorReserve) {}

    // The addresses (host byte order) that accepted, in the order they
    // accepted; nullopt when the event loop could not be made at all.
    std::optional<std::vector<std::uint32_t>> acceptingAddresses(std::span<const std::uint32_t> addresses,
                                                                 std::uint16_t port,
                                                                 const ConnectProbeLimits& limits) const;

private:
    std::size_t m_descriptorReserve;
};

} // namespace kovra
