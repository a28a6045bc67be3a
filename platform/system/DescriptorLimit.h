#pragma once

#include <cstddef>

namespace kovra {

// The soft limit of open descriptors is 1024 by default, which would bound a
// probe of a subnet to a few hundred connects at once; the hard limit is the
// one the administrator set. Call once at start-up, before any thread that
// could count on the old limit. Failing leaves the limit as it was.
void raiseDescriptorLimitToHard();

// Descriptors this process may still open under its soft limit, keeping
// `reserve` for everything else the process does meanwhile; 0 when there is
// no room beyond the reserve.
std::size_t descriptorsAvailable(std::size_t reserve);

} // namespace kovra
