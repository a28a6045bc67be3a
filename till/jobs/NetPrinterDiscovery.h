#pragma once

#include "platform/MessageBox.h"
#include "platform/NetworkInterfaces.h"
#include "platform/TcpNetwork.h"
#include "till/jobs/NetTimeouts.h"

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
    static constexpr std::size_t maxProbesAtOnce = 256;

    // Addresses first <= h < end (host byte order) to probe.
    struct ProbeRange {
        std::uint32_t first;
        std::uint32_t end;
        bool operator==(const ProbeRange&) const = default;
    };

    NetPrinterDiscovery(NetworkInterfaces& interfaces, TcpNetwork& network, MessageBox& messageBox,
                        NetTimeouts timeouts = {});

    // The addresses that answered, over all the till's subnets, in the order
    // they answered (empty when no interface qualifies); nullopt, after telling
    // the user, when the search could not run.
    std::optional<std::vector<std::string>> getIPPrinterList();

    // Each row's hosts between network and broadcast address. 127.0.0.1 and
    // link-local rows are skipped; a network wider than /16 is searched only in
    // the /16 around the till's own address, which keeps a search within 256
    // waves of probes; the same range twice is searched once.
    static std::vector<ProbeRange> probeRanges(const std::vector<Ipv4InterfaceRow>& rows);

private:
    NetworkInterfaces& m_interfaces;
    TcpNetwork& m_network;
    MessageBox& m_messageBox;
    NetTimeouts m_timeouts;
};

} // namespace kovra
