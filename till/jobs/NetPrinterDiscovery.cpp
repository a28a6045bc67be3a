/*
 * Finds printers by trying a TCP connection to each host address of the local subnets. The calling
 * thread turns interface rows into address ranges and starts one detached thread per address, then
 * blocks until the last has finished. Launcher and probes share one Search: its semaphore limits
 * how many probes run, and its mutex guards the running count and the results.
 */
#include "till/jobs/NetPrinterDiscovery.h"

#include "platform/Diagnostics.h"
#include "platform/Ipv4Address.h"
#include "till/jobs/NetPrinterLink.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <thread>

namespace kovra {

namespace {

constexpr std::uint32_t loopbackAddress = 0x7F000001;    // 127.0.0.1
constexpr std::uint32_t linkLocalNetwork = 0xA9FE0000;   // 169.254.0.0/16
constexpr std::uint32_t widestSearchedMask = 0xFFFF0000; // /16

// What the launcher and its probe threads share. Held by every probe, so a
// probe finishing after the caller stopped waiting still finds it alive.
struct Search {
    std::counting_semaphore<NetPrinterDiscovery::maxProbesAtOnce> freeProbes{
        NetPrinterDiscovery::maxProbesAtOnce};
    std::mutex mutex;
    std::condition_variable finished;
    // Probes counted but not yet finished; guarded by mutex, as is found.
    std::size_t running = 0;
    std::vector<std::string> found;
};

bool skipped(const Ipv4InterfaceRow& row) {
    return row.address == loopbackAddress || (row.address & 0xFFFF0000) == linkLocalNetwork ||
           row.address == 0;
}

// The probe's socket is closed before it counts itself finished, so that a
// search that answered holds no connection any more.
void probe(std::shared_ptr<Search> search, TcpNetwork& network, std::uint32_t address,
           std::chrono::milliseconds timeout) {
    if (std::unique_ptr<TcpSocket> socket = network.openSocket()) {
        if (socket->makeNonBlocking() &&
            socket->connect(address, NetPrinterLink::printerPort, timeout) == TcpConnectResult::Connected) {
            std::string dotted = Ipv4Address::format(address);
            {
                std::lock_guard lock(search->mutex);
                // Ranges that overlap without being equal, such as a /24 inside a /16, probe an
                // address twice, so a repeated answer is dropped here.
                if (std::find(search->found.begin(), search->found.end(), dotted) == search->found.end())
                    search->found.push_back(std::move(dotted));
            }
        }
    }
    search->freeProbes.release();
    std::lock_guard lock(search->mutex);
    // Counting down under the mutex means the waiting launcher cannot miss the wake-up between
    // testing the count and going to sleep.
    if (--search->running == 0)
        search->finished.notify_all();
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
        const ProbeRange range{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(broadcast)};
        if (std::find(ranges.begin(), ranges.end(), range) == ranges.end())
            ranges.push_back(range);
    }
    return ranges;
}

std::optional<std::vector<std::string>> NetPrinterDiscovery::getIPPrinterList() {
    const std::optional<std::vector<Ipv4InterfaceRow>> rows = m_interfaces.ipv4Rows();
    if (!rows) {
        m_messageBox.show("", "获取本地IP地址失败！\n");
        return std::nullopt;
    }
    auto search = std::make_shared<Search>();
    bool launching = true;
    for (const ProbeRange& range : probeRanges(*rows)) {
        for (std::uint64_t host = range.first; launching && host < range.end; ++host) {
            // Blocks while maxProbesAtOnce probes hold a slot, which paces the launching; each
            // probe gives its slot back itself.
            search->freeProbes.acquire();
            {
                // Counted before the thread exists, since a quick probe could otherwise decrement
                // first and wrap the unsigned count.
                std::lock_guard lock(search->mutex);
                ++search->running;
            }
            try {
                std::thread(probe, search, std::ref(m_network), static_cast<std::uint32_t>(host),
                            m_timeouts.connect)
                    .detach();
            } catch (const std::system_error&) {
                {
                    // No probe will run to undo the count and the slot, so both are returned here;
                    // a count left too high would make the final wait endless.
                    std::lock_guard lock(search->mutex);
                    --search->running;
                }
                search->freeProbes.release();
                m_messageBox.show("", "创建线程失败！\n");
                // Ends the launching over all ranges, while probes already started are still
                // awaited and their answers returned.
                launching = false;
            }
        }
    }
    std::unique_lock lock(search->mutex);
    search->finished.wait(lock, [&] { return search->running == 0; });
    return search->found;
}

} // namespace kovra
