#include "platform/network/EpollConnectProbe.h"

#include "platform/network/NeighbourTable.h"
#include "platform/system/DescriptorLimit.h"
#include "platform/system/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <limits>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace kovra {

namespace {

using Clock = std::chrono::steady_clock;

// When the descriptor count or the neighbour table leaves no room, a few
// probes still run; a socket() that fails then makes the loop wait for one of
// them to end.
constexpr std::size_t fewestInFlight = 16;
// Unused start credit is kept only up to this many attempts, so that a loop
// that woke late catches up a little and never floods.
constexpr double startCredit = 64;
constexpr int eventsPerWait = 256;

enum class StartResult { InFlight, Accepted, NoAnswer, OutOfResources };

bool meansOutOfResources(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM ||
           error == EADDRNOTAVAIL;
}

// One search: the sockets in flight, their deadlines and the pacing of new
// attempts. Every deadline is start + the same timeout, so deadlines come due
// in the order the attempts started and a queue keeps them sorted.
class ProbeRun {
public:
    ProbeRun(int epoll, std::uint16_t port, const ConnectProbeLimits& limits, std::size_t slots)
        : m_epoll(epoll), m_port(port), m_limits(limits), m_slots(slots) {
        m_freeSlots.reserve(slots);
        for (std::size_t slot = slots; slot > 0; --slot)
            m_freeSlots.push_back(static_cast<std::uint32_t>(slot - 1));
    }

    std::vector<std::uint32_t> run(std::span<const std::uint32_t> addresses) {
        std::size_t next = 0;
        m_lastRefill = Clock::now();
        while (next < addresses.size() || m_inFlight > 0) {
            next = startDue(addresses, next);
            expireDue(Clock::now());
            if (next < addresses.size() || m_inFlight > 0)
                waitAndHandle(waitMilliseconds(next < addresses.size()));
        }
        return std::move(m_accepted);
    }

private:
    struct Slot {
        UniqueFd descriptor;
        std::uint32_t address = 0;
        std::uint32_t generation = 0;
    };
    struct Deadline {
        Clock::time_point at;
        std::uint32_t slot;
        std::uint32_t generation;
    };

    void refillCredit(Clock::time_point now) {
        const double elapsedMs = std::chrono::duration<double, std::milli>(now - m_lastRefill).count();
        m_credit = std::min(startCredit, m_credit + elapsedMs * m_limits.newPerMillisecond);
        m_lastRefill = now;
    }

    bool mayStart() const { return !m_freeSlots.empty() && m_credit >= 1 && !m_waitingForRoom; }

    std::size_t startDue(std::span<const std::uint32_t> addresses, std::size_t next) {
        refillCredit(Clock::now());
        while (next < addresses.size() && mayStart()) {
            const StartResult result = start(addresses[next]);
            if (result == StartResult::OutOfResources && m_inFlight > 0) {
                m_waitingForRoom = true; // retried when an attempt ends
                break;
            }
            if (result == StartResult::Accepted)
                m_accepted.push_back(addresses[next]);
            m_credit -= 1;
            ++next;
        }
        return next;
    }

    StartResult start(std::uint32_t address) {
        UniqueFd descriptor(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
        if (!descriptor.valid())
            return meansOutOfResources(errno) ? StartResult::OutOfResources : StartResult::NoAnswer;
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(m_port);
        peer.sin_addr.s_addr = htonl(address);
        if (connect(descriptor.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
            closeProbeSocket(std::move(descriptor));
            return StartResult::Accepted; // loopback can complete the handshake within the call
        }
        const int error = errno;
        if (error != EINPROGRESS)
            return meansOutOfResources(error) ? StartResult::OutOfResources : StartResult::NoAnswer;
        return watch(std::move(descriptor), address);
    }

    StartResult watch(UniqueFd descriptor, std::uint32_t address) {
        const std::uint32_t slotIndex = m_freeSlots.back();
        Slot& slot = m_slots[slotIndex];
        epoll_event interest{};
        interest.events = EPOLLOUT; // errors and hang-ups are always reported
        ++slot.generation;
        interest.data.u64 = eventKey(slotIndex, slot.generation);
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, descriptor.get(), &interest) != 0)
            return meansOutOfResources(errno) ? StartResult::OutOfResources : StartResult::NoAnswer;
        m_freeSlots.pop_back();
        slot.descriptor = std::move(descriptor);
        slot.address = address;
        m_deadlines.push_back({Clock::now() + m_limits.timeout, slotIndex, slot.generation});
        ++m_inFlight;
        return StartResult::InFlight;
    }

    // The generation tells an event of an earlier socket in the same slot
    // (one that another process's fork still held open) from the current one.
    static std::uint64_t eventKey(std::uint32_t slotIndex, std::uint32_t generation) {
        return std::uint64_t{generation} << 32 | slotIndex;
    }

    // Input a printer volunteered on accepting would make the close a reset.
    static void closeProbeSocket(UniqueFd descriptor) {
        char discarded[256];
        [[maybe_unused]] const ssize_t ignored =
            recv(descriptor.get(), discarded, sizeof discarded, MSG_DONTWAIT);
    }

    void end(std::uint32_t slotIndex) {
        Slot& slot = m_slots[slotIndex];
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, slot.descriptor.get(), nullptr);
        closeProbeSocket(std::move(slot.descriptor));
        m_freeSlots.push_back(slotIndex);
        --m_inFlight;
        m_waitingForRoom = false;
    }

    void expireDue(Clock::time_point now) {
        while (!m_deadlines.empty() && m_deadlines.front().at <= now) {
            const Deadline due = m_deadlines.front();
            m_deadlines.pop_front();
            const Slot& slot = m_slots[due.slot];
            if (slot.descriptor.valid() && slot.generation == due.generation)
                end(due.slot); // no answer in time
        }
    }

    // Until the next deadline, or a millisecond while new attempts wait for
    // their start credit.
    int waitMilliseconds(bool attemptsLeft) {
        std::int64_t wait = -1;
        if (!m_deadlines.empty()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(m_deadlines.front().at - Clock::now());
            wait = std::max<std::int64_t>(left.count(), 0);
        }
        if (attemptsLeft && !m_freeSlots.empty() && !m_waitingForRoom)
            wait = wait < 0 ? 1 : std::min<std::int64_t>(wait, 1);
        return static_cast<int>(wait);
    }

    void waitAndHandle(int timeoutMs) {
        epoll_event events[eventsPerWait];
        const int ready = epoll_wait(m_epoll, events, eventsPerWait, timeoutMs);
        if (ready < 0)
            return; // EINTR: the loop looks at the clock and waits again
        for (int i = 0; i < ready; ++i)
            handle(events[i].data.u64);
    }

    void handle(std::uint64_t key) {
        const auto slotIndex = static_cast<std::uint32_t>(key);
        const Slot& slot = m_slots[slotIndex];
        if (!slot.descriptor.valid() || slot.generation != key >> 32)
            return;
        int pending = 0;
        socklen_t length = sizeof pending;
        const bool accepted =
            getsockopt(slot.descriptor.get(), SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending == 0;
        if (accepted)
            m_accepted.push_back(slot.address);
        end(slotIndex);
    }

    int m_epoll;
    std::uint16_t m_port;
    ConnectProbeLimits m_limits;
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_freeSlots;
    std::deque<Deadline> m_deadlines;
    std::size_t m_inFlight = 0;
    bool m_waitingForRoom = false;
    double m_credit = startCredit;
    Clock::time_point m_lastRefill;
    std::vector<std::uint32_t> m_accepted;
};

} // namespace

std::optional<std::vector<std::uint32_t>>
EpollConnectProbe::acceptingAddresses(std::span<const std::uint32_t> addresses, std::uint16_t port,
                                      const ConnectProbeLimits& limits) const {
    const UniqueFd epoll(epoll_create1(EPOLL_CLOEXEC));
    if (!epoll.valid())
        return std::nullopt;
    const std::size_t neighbourRoom =
        limits.boundByNeighbourTable ? neighbourEntriesAvailable() : std::numeric_limits<std::size_t>::max();
    const std::size_t room =
        std::max(std::min(descriptorsAvailable(m_descriptorReserve), neighbourRoom), fewestInFlight);
    const std::size_t slots =
        std::max<std::size_t>(std::min({limits.maxInFlight, room, addresses.size()}), 1);
    return ProbeRun(epoll.get(), port, limits, slots).run(addresses);
}

} // namespace kovra
