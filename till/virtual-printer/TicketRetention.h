#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kovra::vprinter {

// How much of its folder a printer may fill. A printer that anyone on the
// machine may send to must not be able to fill the disk: once a limit is
// reached the oldest tickets go first, and below the free-space floor no
// ticket is kept at all.
struct RetentionLimits {
    std::size_t maxTickets = 1000;
    std::uint64_t maxBytes = 512ull * 1024 * 1024;
    std::uint64_t minFreeBytes = 100ull * 1024 * 1024;
};

// Removes the oldest tickets of the folder (all of their files) until it
// holds room for `incomingBytes` more bytes in one more ticket within the
// limits; the ticket `keep` is never removed. False when even then the file
// system has less than the floor free (the reason in `error`).
bool makeRoomForTicket(int directory, const RetentionLimits& limits, std::uint64_t incomingBytes,
                       unsigned keep, std::string& error);

// Removes the oldest tickets until the folder is within the limits again,
// after a ticket's files were written; `keep` is never removed.
void dropTicketsOverLimits(int directory, const RetentionLimits& limits, unsigned keep);

} // namespace kovra::vprinter
