// Many tills, one site: the kitchen printer's queue lives on the site's CUPS
// scheduler, and the till's own scheduler has a raw queue that forwards to it
// over IPP (docs/deployment.md). Both schedulers are private ones on loopback;
// the site's queue prints into a ticket folder through the virtual printer's
// CUPS backend. Tickets the till prints while the site scheduler is away wait
// in the till's spool and arrive once it is back: each exactly once, in order.
#include "platform/cups/CupsSpooler.h"
#include "till/printer/LocalPrinterOperations.h"
#include "till/virtual-printer/SpoolerUser.h"

#include "tests/fixtures/Hex.h"
#include "tests/fixtures/PrivateCups.h"
#include "tests/fixtures/RecordingMessageBox.h"
#include "tests/fixtures/TestPaths.h"
#include "tests/fixtures/WaitFor.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {
namespace {

using namespace std::chrono_literals;
using test::waitFor;

const std::string backendProgram = std::string(KOVRA_BINARY_DIR) + "/cups-backend/kovrapreview";
constexpr char siteQueue[] = "kitchen-1";
constexpr char tillQueue[] = "Kitchen";
// Keeps the order of the tickets and never gives one up: see docs/deployment.md.
constexpr char errorPolicy[] = "printer-error-policy=retry-current-job";
constexpr int ticketCount = 4;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The bytes of every ticket the backend kept (NNNN.bin), in arrival order.
std::vector<std::string> ticketsIn(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".bin")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> tickets;
    for (const auto& file : files)
        tickets.push_back(readFile(file));
    return tickets;
}

// A warning from the backend of the till's first job in the scheduler's log:
// the site could not be reached. Only the level and the job are looked at;
// the wording is the backend's and changes with the connection error.
bool backendWarned(const std::string& log) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("W ") && line.find("[Job 1] ") != std::string::npos)
            return true;
    }
    return false;
}

// A kitchen ticket with its own number and GBK text, as the page writes it:
// what arrives must be these bytes and nothing else.
std::string printTicket(LocalPrinterOperations& operations, int number) {
    const std::string numberLine = "Order " + std::to_string(1000 + number);
    EXPECT_TRUE(operations.startDocument(tillQueue));
    EXPECT_TRUE(operations.printTagLine(tillQueue, numberLine));
    EXPECT_TRUE(operations.printTagLine(tillQueue, "桌" + std::to_string(number)));
    EXPECT_TRUE(operations.endDocument(tillQueue));
    // The table line in GBK: "桌" is D7 C0.
    return numberLine + "\r\n\xD7\xC0" + std::to_string(number) + "\r\n";
}

class SiteCupsServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(area.path().c_str(), 0755);
        const auto spoolerUser = vprinter::findSpoolerUser();
        ASSERT_TRUE(spoolerUser);
        std::filesystem::create_directory(tickets);
        ASSERT_EQ(::chown(tickets.c_str(), spoolerUser->uid, spoolerUser->gid), 0);

        ASSERT_TRUE(site.running()) << site.lastError();
        ASSERT_TRUE(site.addRawQueue(siteQueue, "kovrapreview:" + tickets)) << site.lastError();
        ASSERT_TRUE(site.setQueueOption(siteQueue, errorPolicy)) << site.lastError();
        ASSERT_TRUE(till.running()) << till.lastError();
        ASSERT_TRUE(till.addRawQueue(tillQueue, "ipp://" + site.server() + "/printers/" + siteQueue))
            << till.lastError();
        ASSERT_TRUE(till.setQueueOption(tillQueue, errorPolicy)) << till.lastError();
    }
    void TearDown() override { printers.closeAllPrinters(); }

    std::string logs() const {
        return "till scheduler:\n" + till.errorLog() + "\nsite scheduler:\n" + site.errorLog();
    }

    test::TemporaryDirectory area;
    const std::string tickets = area.file("tickets");
    // The site keeps its queue across a restart: saved at once, not within 30 s.
    test::PrivateCups site{"DirtyCleanInterval 0\n", {backendProgram}};
    // Started second, so libcups of the code under test talks to the till's
    // scheduler, as a till's does. Its forwarding backend waits for the site
    // by itself, a few seconds between attempts.
    test::PrivateCups till;

    CupsSpooler spooler;
    test::RecordingMessageBox messageBox;
    DrawerPulse drawerPulse;
    PrinterRegistry printers{ProfileDirectory(KOVRA_SOURCE_DIR "/till/resources/dev")};
    LocalPrinterOperations operations{printers, spooler, messageBox, drawerPulse};
};

TEST_F(SiteCupsServerTest, TicketsPrintedWhileTheSiteIsDownArriveOnceEachInOrderWhenItIsBack) {
    site.stop();

    std::vector<std::string> printed;
    for (int number = 1; number <= ticketCount; ++number)
        printed.push_back(printTicket(operations, number));
    EXPECT_TRUE(messageBox.shown.empty()) << "the till's own queue took every ticket";
    EXPECT_EQ(till.jobCount(), ticketCount) << logs();

    // The forwarding backend has tried to reach the site and said it could
    // not; the tickets stay in the till's spool.
    EXPECT_TRUE(waitFor([&] { return backendWarned(till.errorLog()); }, 60s)) << logs();
    EXPECT_EQ(till.activeJobCount(), ticketCount) << logs();
    EXPECT_EQ(ticketsIn(tickets), std::vector<std::string>{});

    ASSERT_TRUE(site.restart()) << site.lastError();
    ASSERT_TRUE(waitFor([&] { return ticketsIn(tickets).size() >= printed.size(); }, 180s)) << logs();
    ASSERT_TRUE(till.waitUntilIdle(60s)) << logs();
    ASSERT_TRUE(site.waitUntilIdle(60s)) << logs();
    const std::vector<std::string> arrived = ticketsIn(tickets);
    ASSERT_EQ(arrived.size(), printed.size()) << "none twice";
    for (std::size_t i = 0; i < printed.size(); ++i)
        EXPECT_EQ(test::hex(arrived[i]), test::hex(printed[i])) << "ticket " << i + 1;
}

} // namespace
} // namespace kovra
