#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kovra {

// One IPv4 address of this machine with its network mask, both in host byte
// order.
struct Ipv4InterfaceRow {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    // Whether reaching a host of the subnet takes an entry in the kernel's
    // neighbour (ARP) table; not so on links without ARP (point-to-point
    // links, tunnels).
    bool resolvesNeighbours = true;
    bool operator==(const Ipv4InterfaceRow&) const = default;
};

// The local IPv4 address table. The real one is GetifaddrsInterfaces; unit
// tests pass a fixed table.
class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    // Every IPv4 address of an interface that is up, in the system's order;
    // nullopt when the table cannot be read.
    virtual std::optional<std::vector<Ipv4InterfaceRow>> ipv4Rows() = 0;
};

} // namespace kovra
