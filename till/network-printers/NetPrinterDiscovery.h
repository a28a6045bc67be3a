#pragma once

#include "platform/dialogs/MessageBox.h"
#include "platform/network/NetworkInterfaces.h"
#include "platform/network/TcpNetwork.h"
#include "till/network-printers/NetTimeouts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

// Finds network printers: every address of the till's own IPv4 subnets that
// accepts a connection on port 9100.
class NetPrinterDiscovery {
public:
    // How hard a search may push the network. Targets: a /24 in about one
    // connect time-out (3 s), a /20 within 4 s, a /16 (65,534 hosts) well
    // within 45 s. Starting 6 attempts per millisecond puts a /20's 4,094
    // in flight by 0.7 s (3.7 s in all) and a /24's 254 within 35 ms; 8,192
    // at once then bounds a /16 to 65,534 / 8,192 = 8 rounds of 3 s, about
    // 26 s (4,096 at once would need 48 s). At its peak that is 6,000 SYNs a
    // second plus one retransmission each, under 1 MB/s of 60-byte packets:
    // a small share of even a 100 Mbit/s shop network. The probe lowers the
    // number in flight further to what the kernel's neighbour table and the
    // descriptor limit allow, since beyond those a printer would be missed.
    static constexpr std::size_t maxProbesInFlight = 8192;
    static constexpr std::uint32_t newProbesPerMillisecond = 6;

    // Addresses first <= h < end (host byte order) to probe.
    struct ProbeRange {
        std::uint32_t first;
        std::uint32_t end;
        bool resolvesNeighbours = true; // as its interface's row
        bool operator==(const ProbeRange&) const = default;
    };

    NetPrinterDiscovery(NetworkInterfaces& interfaces, TcpNetwork& network, MessageBox& messageBox,
                        NetTimeouts timeouts = {});

    // The addresses that answered, over all the till's subnets, in the order
    // they answered (empty when no interface qualifies); nullopt, after telling
    // the user, when the address table could not be read. When the probing
    // itself cannot start, the user is told and the list is empty.
    std::optional<std::vector<std::string>> findPrinters();

    // Each row's hosts between network and broadcast address. 127.0.0.1 and
    // link-local rows are skipped; a network wider than /16 is searched only in
    // the /16 around the till's own address, which keeps a search within a
    // minute; the same range twice is searched once.
    static std::vector<ProbeRange> probeRanges(const std::vector<Ipv4InterfaceRow>& rows);

private:
    NetworkInterfaces& m_interfaces;
    TcpNetwork& m_network;
    MessageBox& m_messageBox;
    NetTimeouts m_timeouts;
};

} // namespace kovra
