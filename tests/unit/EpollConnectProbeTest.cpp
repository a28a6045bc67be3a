// The many-connects probe over real sockets on loopback addresses of its own
// (127.0.60.0/22): listeners that accept, addresses where nothing listens
// (refused at once), and listeners whose accept queue is full, which drop
// every SYN and so stay silent until the probe's deadline.
#include "platform/network/EpollConnectProbe.h"

#include "platform/network/Ipv4Address.h"

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kovra {
namespace {

constexpr std::uint16_t port = 9100;
constexpr std::chrono::milliseconds silentTimeout{150};

std::uint32_t ip(const char* dotted) {
    return *Ipv4Address::parse(dotted);
}

sockaddr_in socketAddress(std::uint32_t address) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    out.sin_addr.s_addr = htonl(address);
    return out;
}

// A listening socket on address:9100. A silent one has an accept queue of
// one, filled at once by a connection nobody accepts: the kernel then drops
// every further SYN, as a host behind a firewall that drops does.
class Listener {
public:
    enum Kind { Accepting, Silent };

    Listener(const char* dotted, Kind kind) {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const sockaddr_in local = socketAddress(ip(dotted));
        if (bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
            listen(m_socket, kind == Silent ? 0 : 64) != 0) {
            close(m_socket);
            m_socket = -1;
            return;
        }
        if (kind == Silent) {
            m_filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(m_filler, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
                m_socket = -1;
        }
    }
    ~Listener() {
        for (const int descriptor : {m_socket, m_filler})
            if (descriptor >= 0)
                close(descriptor);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool ready() const { return m_socket >= 0; }

    // Connections the probe made, each checked to be closed by the prober
    // already (end of stream readable at once).
    struct Accepted {
        std::size_t count = 0;
        std::size_t leftOpen = 0;
    };
    Accepted acceptAll() const {
        Accepted accepted;
        for (;;) {
            const int connection = accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (connection < 0)
                return accepted;
            char byte;
            ++accepted.count;
            accepted.leftOpen += recv(connection, &byte, 1, 0) == 0 ? 0 : 1;
            close(connection);
        }
    }

private:
    int m_socket = -1;
    int m_filler = -1;
};

std::vector<std::uint32_t> hostsFrom(const char* first, std::uint32_t count) {
    std::vector<std::uint32_t> hosts;
    for (std::uint32_t offset = 0; offset < count; ++offset)
        hosts.push_back(ip(first) + offset);
    return hosts;
}

std::set<std::string> dotted(const std::vector<std::uint32_t>& addresses) {
    std::set<std::string> out;
    for (const std::uint32_t address : addresses)
        out.insert(Ipv4Address::format(address));
    return out;
}

struct LimitsCase {
    const char* why;
    ConnectProbeLimits limits;
};

TEST(EpollConnectProbeTest, TellsAcceptingFromRefusedAndSilentAtAnyPace) {
    // Loopback completes the handshake within the connect call, so an
    // accepting address is ready before it is even watched.
    const Listener first("127.0.60.5", Listener::Accepting), second("127.0.60.33", Listener::Accepting);
    const Listener silent("127.0.60.20", Listener::Silent), silentLast("127.0.60.40", Listener::Silent);
    ASSERT_TRUE(first.ready() && second.ready() && silent.ready() && silentLast.ready());
    const LimitsCase cases[] = {
        {"one at a time", {silentTimeout, 1, 1}},
        {"fewer in flight than silent hosts", {silentTimeout, 2, 1000}},
        {"the discovery's own pace", {silentTimeout, 8192, 6}},
    };
    for (const LimitsCase& c : cases) {
        const auto accepted =
            EpollConnectProbe().acceptingAddresses(hostsFrom("127.0.60.1", 40), port, c.limits);
        ASSERT_TRUE(accepted) << c.why;
        EXPECT_EQ(dotted(*accepted), (std::set<std::string>{"127.0.60.5", "127.0.60.33"})) << c.why;
        EXPECT_EQ(accepted->size(), 2u) << c.why << ": each address once";
        for (const Listener* listener : {&first, &second}) {
            const Listener::Accepted connections = listener->acceptAll();
            EXPECT_EQ(connections.count, 1u) << c.why;
            EXPECT_EQ(connections.leftOpen, 0u) << c.why << ": closed before the answer";
        }
    }
}

TEST(EpollConnectProbeTest, NothingToProbeIsAnEmptyAnswer) {
    const auto accepted = EpollConnectProbe().acceptingAddresses({}, port, {silentTimeout, 8, 1});
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->empty());
}

// In a child process (the limit is the process's): with the soft limit only
// `spare` descriptors above those open, every address is still tried, the
// listeners at the end of the range are found, and the run ends. Exits 0 when
// so.
void probeUnderALowDescriptorLimit(rlim_t spare, std::size_t reserve) {
    std::vector<std::unique_ptr<Listener>> silent;
    for (int host = 100; host < 124; ++host) // more silent hosts than descriptors
        silent.push_back(
            std::make_unique<Listener>(("127.0.61." + std::to_string(host)).c_str(), Listener::Silent));
    const Listener late("127.0.62.40", Listener::Accepting), later("127.0.62.44", Listener::Accepting);

    std::size_t open = 0;
    for (int descriptor = 0; descriptor < 4096; ++descriptor)
        open += fcntl(descriptor, F_GETFD) >= 0 ? 1 : 0;
    const rlimit low{open + spare, open + spare + 1000};
    if (setrlimit(RLIMIT_NOFILE, &low) != 0)
        std::_Exit(2);
    const auto accepted = EpollConnectProbe(reserve).acceptingAddresses(hostsFrom("127.0.61.1", 300), port,
                                                                        {silentTimeout, 8192, 1000});
    if (!accepted)
        std::_Exit(3);
    std::_Exit(dotted(*accepted) == std::set<std::string>{"127.0.62.40", "127.0.62.44"} ? 0 : 4);
}

TEST(EpollConnectProbeTest, ALimitOfDescriptorsBelowTheRangeStillProbesEveryAddress) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Room counted from the limit; and a limit so low that even the fewest
    // probes in flight overrun it, so that a failing socket() has to wait
    // for an attempt to end instead of skipping addresses.
    EXPECT_EXIT(probeUnderALowDescriptorLimit(12, 0), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(probeUnderALowDescriptorLimit(6, 0), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(probeUnderALowDescriptorLimit(40, 256), testing::ExitedWithCode(0), "");
}

TEST(EpollConnectProbeTest, SignalsDuringTheWaitNeitherEndNorSpoilTheSearch) {
    const Listener silent("127.0.63.10", Listener::Silent), late("127.0.63.250", Listener::Accepting);
    ASSERT_TRUE(silent.ready() && late.ready());
    struct sigaction quiet {
    }, previous{};
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0; // no SA_RESTART: every wait is cut short with EINTR
    ASSERT_EQ(sigaction(SIGUSR2, &quiet, &previous), 0);

    std::atomic<bool> done{false};
    const pthread_t prober = pthread_self();
    std::thread interrupter([&] {
        while (!done) {
            pthread_kill(prober, SIGUSR2);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    // One start per millisecond: the late listener is reached only after
    // about 250 waits, many of them interrupted.
    const auto accepted =
        EpollConnectProbe().acceptingAddresses(hostsFrom("127.0.63.1", 254), port, {silentTimeout, 64, 1});
    done = true;
    interrupter.join();
    sigaction(SIGUSR2, &previous, nullptr);

    ASSERT_TRUE(accepted);
    EXPECT_EQ(dotted(*accepted), std::set<std::string>{"127.0.63.250"});
}

} // namespace
} // namespace kovra
