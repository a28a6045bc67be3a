#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kovra {

// How a probe of many addresses may load the network and the process: every
// connect has its own deadline, no more than `maxInFlight` are open at once,
// and new attempts start at no more than `newPerMillisecond` on average.
struct ConnectProbeLimits {
    std::chrono::milliseconds timeout{3000};
    std::size_t maxInFlight = 1;
    std::uint32_t newPerMillisecond = 1;
    // Whether the probes take neighbour table entries (see NeighbourTable.h),
    // which then bound how many may be in flight.
    bool boundByNeighbourTable = true;
};

} // namespace kovra
