#include "platform/network/GetifaddrsInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace kovra {

namespace {

std::uint32_t hostOrder(const sockaddr* address) {
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

} // namespace

GetifaddrsInterfaces& GetifaddrsInterfaces::shared() {
    static GetifaddrsInterfaces interfaces;
    return interfaces;
}

std::optional<std::vector<Ipv4InterfaceRow>> GetifaddrsInterfaces::ipv4Rows() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<Ipv4InterfaceRow> rows;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
            continue;
        // A down interface has no route of its own: probes for its subnet
        // would leave through whatever other route matches.
        if (!(entry->ifa_flags & IFF_UP))
            continue;
        const bool resolvesNeighbours = !(entry->ifa_flags & (IFF_NOARP | IFF_POINTOPOINT | IFF_LOOPBACK));
        rows.push_back({hostOrder(entry->ifa_addr), hostOrder(entry->ifa_netmask), resolvesNeighbours});
    }
    freeifaddrs(list);
    return rows;
}

} // namespace kovra
