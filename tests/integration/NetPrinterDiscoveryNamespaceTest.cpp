// The subnet search for real, inside a network namespace that the test makes
// for itself: a veth interface (10.77.0.1/24, or 10.78.0.1/22 for a search
// wider than one wave of probes) whose other end answers nothing, and fake
// printers on the till's own address and on more addresses of that subnet.
// The search runs in a child process that is the only member of the
// namespace, so no probe can reach the host's networks.
#include "platform/network/GetifaddrsInterfaces.h"
#include "platform/network/Ipv4Address.h"
#include "platform/network/PosixTcpNetwork.h"
#include "platform/processes/ChildProcess.h"
#include "till/network-printers/NetPrinterDiscovery.h"

#include "tests/fixtures/FakePrinter.h"
#include "tests/fixtures/RecordingMessageBox.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace kovra {
namespace {

const char* const printerAddresses[] = {"10.77.0.1", "10.77.0.23", "10.77.0.200"};

// The till's interface and the printers' addresses; the first printer is the
// till's own address, the others are added to lo.
struct PrivateNetwork {
    std::string tillInterface; // address/prefix on the veth
    std::string prefix;        // every address of the namespace starts so
    std::vector<std::string> printers;
    // The kernel's neighbour table is shared by every namespace: a search
    // that leaves a thousand lookups pending there would make the
    // connections of tests running beside it fail. Without ARP the entries
    // can be reclaimed at once.
    bool resolvesNeighbours = true;
};

PrivateNetwork smallNetwork() {
    return {"10.77.0.1/24", "10.77.0.", {std::begin(printerAddresses), std::end(printerAddresses)}};
}

std::string ipCommand() {
    for (const char* candidate : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (std::filesystem::exists(candidate))
            return candidate;
    return {};
}

bool run(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program); // argv[0]
    auto child = ChildProcess::spawn(program, arguments);
    return child && child->wait() == 0;
}

// Every address the namespace may hold; anything else means the search would
// not be private, and it must not run.
bool onlyPrivateAddresses(const std::vector<Ipv4InterfaceRow>& rows, const std::string& prefix) {
    for (const Ipv4InterfaceRow& row : rows) {
        const std::string dotted = Ipv4Address::format(row.address);
        if (dotted != "127.0.0.1" && dotted.rfind(prefix, 0) != 0)
            return false;
    }
    return true;
}

// Runs in the child: the report is "FOUND <address>" lines, or one "SKIP" or
// "ERROR" line saying why the search did not run.
std::string searchInPrivateNetwork(const PrivateNetwork& network) {
    if (unshare(CLONE_NEWNET) != 0)
        return "SKIP cannot make a network namespace\n";
    const std::string ip = ipCommand();
    if (ip.empty())
        return "SKIP no ip command\n";
    std::vector<std::vector<std::string>> setup = {
        {"link", "set", "lo", "up"},
        {"link", "add", "kovra0", "type", "veth", "peer", "name", "kovra1"},
        {"addr", "add", network.tillInterface, "dev", "kovra0"},
        {"link", "set", "kovra0", "up"},
        {"link", "set", "kovra1", "up"},
    };
    if (!network.resolvesNeighbours)
        setup.push_back({"link", "set", "kovra0", "arp", "off"});
    for (std::size_t i = 1; i < network.printers.size(); ++i)
        setup.push_back({"addr", "add", network.printers[i] + "/32", "dev", "lo"});
    for (const auto& arguments : setup)
        if (!run(ip, arguments))
            return "SKIP cannot set up the namespace (ip " + arguments[0] + " " + arguments[1] + ")\n";

    const auto rows = GetifaddrsInterfaces::shared().ipv4Rows();
    if (!rows || !onlyPrivateAddresses(*rows, network.prefix))
        return "ERROR not in a private network\n";

    std::vector<std::unique_ptr<test::FakePrinter>> printers;
    for (const std::string& address : network.printers) {
        printers.push_back(std::make_unique<test::FakePrinter>(address));
        if (!printers.back()->listening())
            return "ERROR " + printers.back()->lastError() + "\n";
    }
    test::RecordingMessageBox messageBox;
    NetPrinterDiscovery discovery(GetifaddrsInterfaces::shared(), PosixTcpNetwork::shared(), messageBox);
    const auto found = discovery.findPrinters();
    if (!found)
        return "ERROR no answer\n";
    std::string report;
    for (const std::string& address : *found)
        report += "FOUND " + address + "\n";
    for (const auto& shown : messageBox.shown)
        report += "MESSAGE " + shown.text + "\n";
    return report;
}

// Forks, runs the search in the child and answers its report; the child is
// killed when it takes longer than a minute.
std::string reportOfChild(const PrivateNetwork& network) {
    int channel[2];
    if (pipe(channel) != 0)
        return "ERROR pipe\n";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string report = searchInPrivateNetwork(network);
        [[maybe_unused]] const ssize_t written = write(channel[1], report.data(), report.size());
        _exit(0);
    }
    close(channel[1]);
    std::string report;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{channel[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            kill(child, SIGKILL);
            report += "ERROR the search did not end within a minute\n";
            break;
        }
        char buffer[4096];
        const ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        report.append(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return report;
}

TEST(NetPrinterDiscoveryNamespaceTest, FindsExactlyThePrintersOfItsSubnet) {
    const std::string report = reportOfChild(smallNetwork());
    if (report.rfind("SKIP", 0) == 0)
        GTEST_SKIP() << report;
    std::set<std::string> found;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_EQ(line.rfind("FOUND ", 0), 0u) << line;
        found.insert(line.substr(6));
    }
    EXPECT_EQ(found, std::set<std::string>(std::begin(printerAddresses), std::end(printerAddresses)))
        << "the till's own address included, nothing else of the /24";
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3) << "each printer once";
}

TEST(NetPrinterDiscoveryNamespaceTest, FindsThePrintersOfASubnetWiderThanOneWaveOfProbes) {
    // 1,022 hosts, more than the neighbour table lets be in flight at once;
    // printers at both ends of the range and in the middle.
    const PrivateNetwork wide{
        "10.78.0.1/22", "10.78.", {"10.78.0.1", "10.78.0.2", "10.78.1.200", "10.78.3.254"}, false};
    const std::string report = reportOfChild(wide);
    if (report.rfind("SKIP", 0) == 0)
        GTEST_SKIP() << report;
    std::vector<std::string> found;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_EQ(line.rfind("FOUND ", 0), 0u) << line;
        found.push_back(line.substr(6));
    }
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              std::set<std::string>(wide.printers.begin(), wide.printers.end()));
    EXPECT_EQ(found.size(), wide.printers.size()) << "each printer once";
}

} // namespace
} // namespace kovra
