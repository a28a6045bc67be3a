// The subnet search for network printers, with a fixed address table and a
// scripted network.
#include "till/network-printers/NetPrinterDiscovery.h"

#include "platform/network/Ipv4Address.h"
#include "tests/fixtures/FixedInterfaces.h"
#include "tests/fixtures/RecordingMessageBox.h"
#include "tests/fixtures/ScriptedTcpNetwork.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace kovra {
namespace {

// The parse result is dereferenced unchecked, so the text must be a valid dotted address.
std::uint32_t ip(const char* dotted) {
    return *Ipv4Address::parse(dotted);
}

// Leaves resolvesNeighbours at its default, which the neighbour table test below relies on being
// true.
Ipv4InterfaceRow row(const char* address, const char* mask) {
    return {ip(address), ip(mask)};
}

// One probeRanges call: the interface rows going in and the ranges expected back, in order. As the
// end is exclusive, a /24 ends at its .255 address and yet that address is not probed.
struct RangeCase {
    const char* why;
    std::vector<Ipv4InterfaceRow> rows;
    std::vector<std::pair<const char*, const char*>> expected; // first, end (exclusive)
};

TEST(NetPrinterDiscoveryTest, SearchRangesLieBetweenNetworkAndBroadcastAddress) {
    const RangeCase cases[] = {
        {"a /24 from .1 to .254", {row("192.168.1.20", "255.255.255.0")}, {{"192.168.1.1", "192.168.1.255"}}},
        {"a /30 has two hosts", {row("10.0.0.6", "255.255.255.252")}, {{"10.0.0.5", "10.0.0.7"}}},
        {"/31 and /32 have none",
         {row("10.0.0.6", "255.255.255.254"), row("10.0.0.7", "255.255.255.255")},
         {}},
        {"127.0.0.1 is skipped", {row("127.0.0.1", "255.0.0.0")}, {}},
        {"another loopback address is not, and /8 is narrowed to its /16",
         {row("127.0.0.2", "255.0.0.0")},
         {{"127.0.0.1", "127.0.255.255"}}},
        {"link-local is skipped", {row("169.254.7.9", "255.255.0.0")}, {}},
        {"a /16 is searched whole", {row("172.16.5.9", "255.255.0.0")}, {{"172.16.0.1", "172.16.255.255"}}},
        {"a /12 only in the /16 around the till",
         {row("172.20.5.9", "255.240.0.0")},
         {{"172.20.0.1", "172.20.255.255"}}},
        {"no address, no search", {row("0.0.0.0", "0.0.0.0")}, {}},
        {"255.255.255.255/32 does not wrap around", {row("255.255.255.255", "255.255.255.255")}, {}},
        {"every qualifying interface, the same subnet once",
         {row("192.168.1.20", "255.255.255.0"), row("10.1.1.1", "255.255.255.252"),
          row("192.168.1.21", "255.255.255.0")},
         {{"192.168.1.1", "192.168.1.255"}, {"10.1.1.1", "10.1.1.3"}}},
    };
    for (const RangeCase& c : cases) {
        std::vector<NetPrinterDiscovery::ProbeRange> expected;
        for (const auto& [first, end] : c.expected)
            expected.push_back({ip(first), ip(end)});
        // Vectors are compared, so order counts: ranges follow the interface rows, and a repeated
        // subnet keeps its first place.
        EXPECT_EQ(NetPrinterDiscovery::probeRanges(c.rows), expected) << c.why;
    }
}

// Runs findPrinters against scripted doubles. A test sets the interface rows and the network's
// answers first, then runs the search and reads back the connect attempts, probe limits and
// messages.
class DiscoveryRunTest : public ::testing::Test {
protected:
    // Builds a new object for each call from the fixture's doubles. The 50 ms given here is the
    // limit that the order test expects to find on the probes.
    NetPrinterDiscovery discovery() {
        return NetPrinterDiscovery(interfaces, network, messageBox,
                                   NetTimeouts{std::chrono::milliseconds(50)});
    }

    test::FixedInterfaces interfaces;
    test::ScriptedTcpNetwork network;
    test::RecordingMessageBox messageBox;
};

TEST_F(DiscoveryRunTest, EveryHostIsProbedOnceAndThoseThatAnswerAreFound) {
    interfaces.rows = {{row("127.0.0.1", "255.0.0.0"), row("192.168.1.20", "255.255.255.0"),
                        row("10.9.9.9", "255.255.255.252")}};
    network.otherAddresses.connect = TcpConnectResult::NoAnswer;
    for (const char* printer : {"192.168.1.7", "192.168.1.200", "10.9.9.10", "192.168.1.20"})
        network.script(printer, {});

    const auto found = discovery().findPrinters();
    ASSERT_TRUE(found);
    EXPECT_EQ(std::set<std::string>(found->begin(), found->end()),
              (std::set<std::string>{"192.168.1.7", "192.168.1.200", "10.9.9.10", "192.168.1.20"}));
    // The set above would hide an address reported twice; the vector's size does not.
    EXPECT_EQ(found->size(), 4u);

    const auto attempts = network.connectAttempts();
    std::set<std::string> expected{"10.9.9.9", "10.9.9.10"};
    for (int host = 1; host <= 254; ++host)
        expected.insert("192.168.1." + std::to_string(host));
    EXPECT_EQ(std::set<std::string>(attempts.begin(), attempts.end()), expected) << "never .0 or .255";
    EXPECT_EQ(attempts.size(), 256u) << "each host once";
    EXPECT_EQ(network.openSocketCount(), 0u) << "every probe closed its socket before the answer";
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(DiscoveryRunTest, PrintersComeInTheOrderTheyAnsweredWithinTheConnectTimeLimit) {
    interfaces.rows = {{row("192.168.1.20", "255.255.255.0")}};
    network.otherAddresses.connect = TcpConnectResult::NoAnswer;
    // The last number ranks the answers: .200 comes first, then .20, then .7. This differs from
    // both numeric and text order of the addresses, so sorting by either would fail the
    // comparison.
    network.script("192.168.1.7", {TcpConnectResult::Connected, true, 3});
    network.script("192.168.1.200", {TcpConnectResult::Connected, true, 1});
    network.script("192.168.1.20", {TcpConnectResult::Connected, true, 2});

    const auto found = discovery().findPrinters();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (std::vector<std::string>{"192.168.1.200", "192.168.1.20", "192.168.1.7"}))
        << "not sorted by address";
    const auto limits = network.lastProbeLimits();
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->timeout, std::chrono::milliseconds(50)) << "each connect has the link's own limit";
}

TEST_F(DiscoveryRunTest, AHostInTwoInterfacesSubnetsIsProbedOnce) {
    // A /24 inside a /22: both rows searched, the shared hosts once.
    interfaces.rows = {{row("10.1.5.9", "255.255.252.0"), row("10.1.5.20", "255.255.255.0"),
                        row("10.2.0.1", "255.255.255.252")}};
    network.otherAddresses.connect = TcpConnectResult::NoAnswer;
    network.script("10.1.5.77", {});

    const auto found = discovery().findPrinters();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, std::vector<std::string>{"10.1.5.77"});
    const auto attempts = network.connectAttempts();
    // The set size proves that every expected host was reached, and the equal vector size that
    // none was tried twice.
    EXPECT_EQ(std::set<std::string>(attempts.begin(), attempts.end()).size(), 1022u + 2u);
    EXPECT_EQ(attempts.size(), 1022u + 2u) << "each host once";
}

// Probes on links without ARP take no neighbour table entries, so the
// table's size must not slow them down; one subnet that needs lookups is enough
// for the bound.
TEST_F(DiscoveryRunTest, OnlySubnetsWithNeighbourLookupsBoundTheProbesByTheNeighbourTable) {
    // Same shape as an ordinary /24, with only the neighbour lookup flag changed, so the flag
    // alone explains a different bound.
    Ipv4InterfaceRow tunnel = row("10.8.0.5", "255.255.255.0");
    tunnel.resolvesNeighbours = false;
    // The third case puts the tunnel first, so code that looked only at the first row would get it
    // wrong.
    const struct {
        std::vector<Ipv4InterfaceRow> rows;
        bool bound;
    } cases[] = {
        {{tunnel}, false},
        {{row("192.168.1.20", "255.255.255.0")}, true},
        {{tunnel, row("192.168.1.20", "255.255.255.0")}, true},
    };
    network.otherAddresses.connect = TcpConnectResult::NoAnswer;
    for (const auto& c : cases) {
        interfaces.rows = c.rows;
        ASSERT_TRUE(discovery().findPrinters());
        const auto limits = network.lastProbeLimits();
        ASSERT_TRUE(limits);
        EXPECT_EQ(limits->boundByNeighbourTable, c.bound) << c.rows.size() << " rows";
    }
}

// A search that could not run still returns an engaged optional holding an empty vector. Only an
// unreadable address table returns nullopt, and callers have to keep the two apart.
TEST_F(DiscoveryRunTest, AProbeLoopThatCannotStartIsShownAndAnswersAnEmptyList) {
    interfaces.rows = {{row("192.168.1.20", "255.255.255.0")}};
    network.probeLoopAvailable = false;
    const auto found = discovery().findPrinters();
    ASSERT_TRUE(found) << "the page still gets an array";
    EXPECT_TRUE(found->empty());
    EXPECT_EQ(messageBox.shown, (std::vector<test::RecordingMessageBox::Shown>{{"", "创建线程失败！\n"}}));
}

// Both rows are filtered out, as loopback and as link-local, so the search ends before any socket
// is opened.
TEST_F(DiscoveryRunTest, NoQualifyingInterfaceAnswersAnEmptyList) {
    interfaces.rows = {{row("127.0.0.1", "255.0.0.0"), row("169.254.1.1", "255.255.0.0")}};
    const auto found = discovery().findPrinters();
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty());
    EXPECT_TRUE(network.sockets().empty());
}

// Without a table there are no ranges to derive, so the failure is shown and the optional stays
// empty. getIPPrinterList passes this on to the page as undefined.
TEST_F(DiscoveryRunTest, AnUnreadableAddressTableIsShownAndAnswersNothing) {
    interfaces.rows = std::nullopt;
    EXPECT_FALSE(discovery().findPrinters());
    EXPECT_EQ(messageBox.shown,
              (std::vector<test::RecordingMessageBox::Shown>{{"", "获取本地IP地址失败！\n"}}));
}

// Here the loop starts but each of the 254 probes fails to get a socket. Such a probe must still
// count as finished, or findPrinters would wait for it without end.
TEST_F(DiscoveryRunTest, ProbesWithoutASocketFindNothingAndStillFinish) {
    interfaces.rows = {{row("192.168.1.20", "255.255.255.0")}};
    network.socketsAvailable = false;
    const auto found = discovery().findPrinters();
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty());
}

} // namespace
} // namespace kovra
