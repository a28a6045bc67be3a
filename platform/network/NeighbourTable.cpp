#include "platform/network/NeighbourTable.h"

#include <fstream>
#include <string>

namespace kovra {

namespace {

constexpr char hardSizeFile[] = "/proc/sys/net/ipv4/neigh/default/gc_thresh3";
constexpr char entriesFile[] = "/proc/net/arp";
// The table's limits are the whole system's and can be read only from the
// first network namespace; elsewhere the kernel's default is assumed.
constexpr std::size_t defaultHardSize = 1024;

std::size_t entriesInUse() {
    std::ifstream table(entriesFile);
    std::size_t lines = 0;
    for (std::string line; std::getline(table, line);)
        ++lines;
    return lines > 0 ? lines - 1 : 0; // a heading line comes first
}

} // namespace

std::size_t neighbourEntriesAvailable() {
    std::ifstream hardSizeText(hardSizeFile);
    std::size_t hardSize = 0;
    if (!(hardSizeText >> hardSize) || hardSize == 0)
        hardSize = defaultHardSize;
    const std::size_t kept = hardSize / 8 + entriesInUse();
    return hardSize > kept ? hardSize - kept : 0;
}

} // namespace kovra
