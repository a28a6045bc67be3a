/*
 * Keeps a ticket folder within its limits by deleting whole tickets, lowest number first. Both
 * entry points go through shrink(), which lists the folder once, then works on running totals of
 * count, bytes and free space instead of looking again after each removal. makeRoomForTicket()
 * plans for a ticket still to be written, while dropTicketsOverLimits() checks what is already
 * there.
 */
#include "till/virtual-printer/TicketRetention.h"

#include "till/virtual-printer/FolderListing.h"
#include "till/virtual-printer/TicketFolder.h"

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace kovra::vprinter {

namespace {

struct TicketFiles {
    std::uint64_t bytes = 0;
    std::vector<std::string> names;
};

// Every ticket of the folder by number, oldest first.
std::map<unsigned, TicketFiles> ticketsIn(int directory) {
    std::map<unsigned, TicketFiles> tickets;
    for (const std::string& name : namesIn(directory)) {
        const auto number = TicketFolder::numberOf(name);
        struct stat info {};
        if (!number || fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        TicketFiles& files = tickets[*number];
        // Files that share a number make up one ticket, so they are counted together and later go
        // together.
        files.bytes += static_cast<std::uint64_t>(info.st_size);
        files.names.push_back(name);
    }
    return tickets;
}

// Counts the blocks open to unprivileged processes, which leaves out any the file system reserves
// for root.
std::uint64_t freeBytes(int directory) {
    struct statvfs space {};
    if (fstatvfs(directory, &space) != 0)
        return UINT64_MAX; // unknown: the other limits still hold
    return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
}

std::uint64_t megabytes(std::uint64_t bytes) {
    return bytes / (1024 * 1024);
}

// Removes the oldest tickets until `extraTickets` more of `incomingBytes`
// fit; answers the free bytes left afterwards.
std::uint64_t shrink(int directory, const RetentionLimits& limits, std::size_t extraTickets,
                     std::uint64_t incomingBytes, unsigned keep) {
    const auto tickets = ticketsIn(directory);
    std::size_t count = tickets.size();
    std::uint64_t total = 0;
    for (const auto& [number, files] : tickets)
        total += files.bytes;
    std::uint64_t free = freeBytes(directory);
    // With maxTickets at 1000 and 1000 tickets present, one extra ticket makes 1001 and the oldest
    // goes; with no extra ticket, 1000 still fits.
    const auto overLimits = [&] {
        return count + extraTickets > limits.maxTickets || total + incomingBytes > limits.maxBytes ||
               free < limits.minFreeBytes + incomingBytes;
    };
    for (auto oldest = tickets.begin(); oldest != tickets.end() && overLimits(); ++oldest) {
        if (oldest->first == keep)
            continue;
        for (const std::string& name : oldest->second.names)
            ::unlinkat(directory, name.c_str(), 0);
        --count;
        total -= oldest->second.bytes;
        // UINT64_MAX stands for an unknown amount and must stay as it is: adding to it would wrap
        // round to a small number and look like a full disk.
        free = free == UINT64_MAX ? free : free + oldest->second.bytes;
    }
    return free;
}

} // namespace

bool makeRoomForTicket(int directory, const RetentionLimits& limits, std::uint64_t incomingBytes,
                       unsigned keep, std::string& error) {
    const std::uint64_t free = shrink(directory, limits, 1, incomingBytes, keep);
    if (free >= limits.minFreeBytes + incomingBytes)
        return true;
    error = "only " + std::to_string(megabytes(free)) + " MiB are free on the disk, below the floor of " +
            std::to_string(megabytes(limits.minFreeBytes)) + " MiB";
    return false;
}

void dropTicketsOverLimits(int directory, const RetentionLimits& limits, unsigned keep) {
    shrink(directory, limits, 0, 0, keep);
}

} // namespace kovra::vprinter
