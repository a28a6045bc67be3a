// The subnet search for real, inside a network namespace that the test makes
// for itself: a veth interface 10.77.0.1/24 whose other end answers nothing,
// and fake printers on the till's own address and on two more addresses of
// that /24. The search runs in a child process that is the only member of the
// namespace, so no probe can reach the host's networks.
#include "platform/ChildProcess.h"
#include "platform/GetifaddrsInterfaces.h"
#include "platform/Ipv4Address.h"
#include "platform/PosixTcpNetwork.h"
#include "till/jobs/NetPrinterDiscovery.h"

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
bool onlyPrivateAddresses(const std::vector<Ipv4InterfaceRow>& rows) {
    for (const Ipv4InterfaceRow& row : rows) {
        const std::string dotted = Ipv4Address::format(row.address);
        if (dotted != "127.0.0.1" && dotted.rfind("10.77.0.", 0) != 0)
            return false;
    }
    return true;
}

// Runs in the child: the report is "FOUND <address>" lines, or one "SKIP" or
// "ERROR" line saying why the search did not run.
std::string searchInPrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0)
        return "SKIP cannot make a network namespace\n";
    const std::string ip = ipCommand();
    if (ip.empty())
        return "SKIP no ip command\n";
    const std::vector<std::vector<std::string>> setup = {
        {"link", "set", "lo", "up"},
        {"link", "add", "kovra0", "type", "veth", "peer", "name", "kovra1"},
        {"addr", "add", "10.77.0.1/24", "dev", "kovra0"},
        {"link", "set", "kovra0", "up"},
        {"link", "set", "kovra1", "up"},
        {"addr", "add", "10.77.0.23/32", "dev", "lo"},
        {"addr", "add", "10.77.0.200/32", "dev", "lo"},
    };
    for (const auto& arguments : setup)
        if (!run(ip, arguments))
            return "SKIP cannot set up the namespace (ip " + arguments[0] + " " + arguments[1] + ")\n";

    const auto rows = GetifaddrsInterfaces::shared().ipv4Rows();
    if (!rows || !onlyPrivateAddresses(*rows))
        return "ERROR not in a private network\n";

    std::vector<std::unique_ptr<test::FakePrinter>> printers;
    for (const char* address : printerAddresses) {
        printers.push_back(std::make_unique<test::FakePrinter>(address));
        if (!printers.back()->listening())
            return "ERROR " + printers.back()->lastError() + "\n";
    }
    test::RecordingMessageBox messageBox;
    NetPrinterDiscovery discovery(GetifaddrsInterfaces::shared(), PosixTcpNetwork::shared(), messageBox);
    const auto found = discovery.getIPPrinterList();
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
std::string reportOfChild() {
    int channel[2];
    if (pipe(channel) != 0)
        return "ERROR pipe\n";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string report = searchInPrivateNetwork();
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
    const std::string report = reportOfChild();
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

} // namespace
} // namespace kovra
