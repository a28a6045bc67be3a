/*
 * Turns the till's IPv4 interface rows into ranges of host addresses, flattens them into one list
 * without repeats and has the network try a connection to each on the printer port. Addresses stay
 * 32-bit numbers in host byte order until the accepted ones are formatted as dotted text. A failed
 * row lookup ends in nullopt and a probe that cannot start in an empty list, both after a message.
 */
#include "till/network-printers/NetPrinterDiscovery.h"

#include "platform/network/Ipv4Address.h"
#include "platform/system/Diagnostics.h"
#include "till/network-printers/NetPrinterLink.h"

#include <algorithm>

namespace kovra {

namespace {

constexpr std::uint32_t loopbackAddress = 0x7F000001;    // 127.0.0.1
constexpr std::uint32_t linkLocalNetwork = 0xA9FE0000;   // 169.254.0.0/16
constexpr std::uint32_t widestSearchedMask = 0xFFFF0000; // /16

bool skipped(const Ipv4InterfaceRow& row) {
    return row.address == loopbackAddress || (row.address & 0xFFFF0000) == linkLocalNetwork ||
           row.address == 0;
}

// Every host of every range once, in range order, ascending: a subnet that
// lies inside another row's (a /24 within a /16) is not probed twice.
std::vector<std::uint32_t> hostsOf(const std::vector<NetPrinterDiscovery::ProbeRange>& ranges) {
    std::vector<std::uint32_t> hosts;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        const auto probedBefore = [&](std::uint32_t host) {
            return std::any_of(
                ranges.begin(), ranges.begin() + static_cast<std::ptrdiff_t>(r),
                [&](const auto& earlier) { return earlier.first <= host && host < earlier.end; });
        };
        for (std::uint64_t host = ranges[r].first; host < ranges[r].end; ++host)
            if (!probedBefore(static_cast<std::uint32_t>(host)))
                hosts.push_back(static_cast<std::uint32_t>(host));
    }
    return hosts;
}

} // namespace

NetPrinterDiscovery::NetPrinterDiscovery(NetworkInterfaces& interfaces, TcpNetwork& network,
                                         MessageBox& messageBox, NetTimeouts timeouts)
    : m_interfaces(interfaces), m_network(network), m_messageBox(messageBox), m_timeouts(timeouts) {}

std::vector<NetPrinterDiscovery::ProbeRange>
NetPrinterDiscovery::probeRanges(const std::vector<Ipv4InterfaceRow>& rows) {
    std::vector<ProbeRange> ranges;
    for (const Ipv4InterfaceRow& row : rows) {
        if (skipped(row))
            continue;
        const std::uint32_t mask = row.mask | widestSearchedMask;
        if (mask != row.mask)
            diagnostic("net", "searching only the /16 around " + Ipv4Address::format(row.address));
        // 64 bits: the network 255.255.255.255/32 must not wrap to 0.
        const std::uint64_t first = std::uint64_t{row.address & mask} + 1;
        const std::uint64_t broadcast = row.address | ~mask;
        if (first >= broadcast)
            continue; // /31 and /32 have no hosts to search
        const ProbeRange range{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(broadcast),
                               row.resolvesNeighbours};
        // Equality includes resolvesNeighbours, so one subnet seen through two rows that differ in
        // it stays twice. hostsOf then drops the repeated hosts, but the flag still counts in
        // findPrinters.
        if (std::find(ranges.begin(), ranges.end(), range) == ranges.end())
            ranges.push_back(range);
    }
    return ranges;
}

std::optional<std::vector<std::string>> NetPrinterDiscovery::findPrinters() {
    const std::optional<std::vector<Ipv4InterfaceRow>> rows = m_interfaces.ipv4Rows();
    if (!rows) {
        m_messageBox.show("", "获取本地IP地址失败！\n");
        return std::nullopt;
    }
    const std::vector<ProbeRange> ranges = probeRanges(*rows);
    const std::vector<std::uint32_t> hosts = hostsOf(ranges);
    if (hosts.empty())
        return std::vector<std::string>{};
    // The limits carry one flag for the whole search, so a single range that needs neighbour
    // lookups sets it for the hosts of all ranges.
    const bool anyNeighbourLookups = std::any_of(
        ranges.begin(), ranges.end(), [](const ProbeRange& range) { return range.resolvesNeighbours; });
    const ConnectProbeLimits limits{m_timeouts.connect, maxProbesInFlight, newProbesPerMillisecond,
                                    anyNeighbourLookups};
    const auto accepted = m_network.acceptingAddresses(hosts, NetPrinterLink::printerPort, limits);
    if (!accepted) {
        // The message of old, when no probe could be started: the page and
        // the user see the same as before, and an empty list.
        m_messageBox.show("", "创建线程失败！\n");
        return std::vector<std::string>{};
    }
    std::vector<std::string> found;
    for (const std::uint32_t address : *accepted) {
        std::string dotted = Ipv4Address::format(address);
        if (std::find(found.begin(), found.end(), dotted) == found.end())
            found.push_back(std::move(dotted));
    }
    return found;
}

} // namespace kovra
