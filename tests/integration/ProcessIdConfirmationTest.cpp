// Network tickets confirmed by the printer's process ID answer, against the
// virtual printer over real loopback sockets: the page's call returns after
// the status answer, and the retry worker hears the answer once the ticket
// has printed, on the connection it went out on.

#include "tests/fixtures/RecordedHealthReports.h"
#include "tests/fixtures/TestPaths.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/integration/PrintTasksOnRealLinks.h"
#include "tests/integration/VirtualNetworkPrinter.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <thread>

namespace kovra {
namespace {

using namespace std::chrono_literals;
using test::occurrences;
using test::VirtualNetworkPrinter;
using test::waitFor;

constexpr std::chrono::milliseconds retryInterval{200};
constexpr std::chrono::milliseconds pollInterval{100};

class ProcessIdConfirmationTest : public ::testing::Test, protected test::PrintTasksOnRealLinks {
protected:
    ProcessIdConfirmationTest() : PrintTasksOnRealLinks(PrintTaskTiming{retryInterval, pollInterval}) {}
    void SetUp() override {
        ASSERT_TRUE(printer.listening()) << printer.error();
        service.setHealthListener(&reports);
    }
    void TearDown() override { service.stopRetryWorker(); }

    void useKitchenProfile(const std::string& status) {
        profiles.write("8007M.ini", "[cut]\ncmd=29,86,0\n" + status);
        printers.reloadKitchenProfile();
    }
    std::int64_t printTicket(const std::string& text) {
        service.runPrintTask(R"({"printerName":"","ipaddress":")" + std::string(address) +
                             R"(","printerType":3,"printerModel":"","contents":[{"type":0,"content":")" +
                             text + R"(","remark":8},{"type":1,"content":"","remark":1}]})");
        return ++tickets;
    }

    static constexpr char address[] = "127.0.0.191";
    const std::string printerKey = networkPrinterKey(address);
    VirtualNetworkPrinter printer{address};
    test::RecordedHealthReports reports;
    std::int64_t tickets = 0;
};

TEST_F(ProcessIdConfirmationTest, AReadyPrinterConfirmsTheTicketOnceItHasPrinted) {
    useKitchenProfile("[status]\nprocessId=1\n");
    const std::int64_t id = printTicket("ready");
    // The call returned on the status answer; the ticket waits for the answer.
    EXPECT_EQ(stateOf(id), TicketState::Sending);
    EXPECT_TRUE(links.awaitsConfirmation(address));
    EXPECT_TRUE(service.journal().undecided(printerKey).empty()); // nothing for the cashier
    service.startRetryWorker();
    ASSERT_TRUE(waitFor([&] { return stateOf(id) == TicketState::Printed; }));
    ASSERT_TRUE(waitFor([&] { return printer.storedCount() == 1; })); // the kept link closed
    EXPECT_EQ(linkTable.openLinkCount(), 0u);
    EXPECT_EQ(occurrences(printer.storedBytes(), "ready"), 1u);
}

TEST_F(ProcessIdConfirmationTest, WithoutTheProfileKeyTheReadyStatusStillCountsAsPrinted) {
    useKitchenProfile("");
    const std::int64_t id = printTicket("plain");
    EXPECT_EQ(stateOf(id), TicketState::Printed);
    EXPECT_FALSE(links.awaitsConfirmation(address));
    EXPECT_EQ(linkTable.openLinkCount(), 0u);
}

TEST_F(ProcessIdConfirmationTest, OutOfPaperTheTicketWaitsUnconfirmedAndPrintsOnceThePaperIsIn) {
    useKitchenProfile("[status]\nprocessId=1\n");
    ASSERT_TRUE(printer.control().change("paper=out"));
    const std::int64_t id = printTicket("paper");
    EXPECT_EQ(stateOf(id), TicketState::Sending);
    const std::optional<PrinterHealthReport> report = reports.last();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->waiting, 1);
    ASSERT_EQ(report->tickets.size(), 1u);
    EXPECT_EQ(report->tickets[0].state, "sending");

    service.startRetryWorker();
    // Polled on the ticket's own link, which neither the poll nor an
    // answer-less pass closes; the ticket is not counted as printed.
    std::this_thread::sleep_for(5 * pollInterval);
    EXPECT_EQ(stateOf(id), TicketState::Sending);
    EXPECT_TRUE(links.awaitsConfirmation(address));

    ASSERT_TRUE(printer.control().change("paper=ok"));
    ASSERT_TRUE(waitFor([&] { return stateOf(id) == TicketState::Printed; }));
    // Stored once its connection closed: the link is not kept past the answer.
    ASSERT_TRUE(waitFor([&] { return occurrences(printer.storedBytes(), "paper") == 1; }));
    ASSERT_TRUE(waitFor([&] { return reports.last() && reports.last()->waiting == 0; }));
    std::this_thread::sleep_for(3 * retryInterval); // passes with nothing left to print
    EXPECT_EQ(occurrences(printer.storedBytes(), "paper"), 1u);
    EXPECT_EQ(stateOf(id), TicketState::Printed);
}

TEST_F(ProcessIdConfirmationTest, APowerCycleBeforeTheAnswerHoldsTheTicketForTheCashier) {
    useKitchenProfile("[status]\nprocessId=1\n");
    ASSERT_TRUE(printer.control().change("paper=out"));
    const std::int64_t id = printTicket("lost");
    service.startRetryWorker();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(printer.control().powerCycle(5s)); // switched on with paper
    ASSERT_TRUE(waitFor([&] { return stateOf(id) == TicketState::Held; }));
    std::this_thread::sleep_for(3 * retryInterval);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stateOf(id), TicketState::Held) << stderrText;
    EXPECT_FALSE(links.awaitsConfirmation(address));
}

TEST_F(ProcessIdConfirmationTest, TicketsThatWaitedBehindAnUnconfirmedOnePrintOnceEach) {
    useKitchenProfile("[status]\nprocessId=1\n");
    ASSERT_TRUE(printer.control().change("paper=out"));
    const std::int64_t first = printTicket("first");
    // The printer is troubled: the next ticket waits in the journal.
    const std::int64_t second = printTicket("second");
    EXPECT_EQ(stateOf(second), TicketState::Waiting);
    service.startRetryWorker();
    ASSERT_TRUE(printer.control().change("paper=ok"));
    ASSERT_TRUE(waitFor(
        [&] { return stateOf(first) == TicketState::Printed && stateOf(second) == TicketState::Printed; }));
    ASSERT_TRUE(waitFor([&] { return occurrences(printer.storedBytes(), "second") == 1; }));
    std::this_thread::sleep_for(3 * retryInterval);
    const std::string bytes = printer.storedBytes();
    EXPECT_EQ(occurrences(bytes, "first"), 1u);
    EXPECT_EQ(occurrences(bytes, "second"), 1u);
    EXPECT_EQ(linkTable.openLinkCount(), 0u);
}

// Without process IDs the ready status after the paper came back is the
// confirmation; a printer that reports itself offline for its paper end has
// not gone away, so its ticket is not held meanwhile.
TEST_F(ProcessIdConfirmationTest, WithoutProcessIdsAPaperEndTicketIsConfirmedByTheReadyStatus) {
    useKitchenProfile("");
    ASSERT_TRUE(printer.control().change("paper=out"));
    const std::int64_t id = printTicket("status");
    service.startRetryWorker();
    std::this_thread::sleep_for(5 * pollInterval);
    EXPECT_EQ(stateOf(id), TicketState::Sending);
    ASSERT_TRUE(printer.control().change("paper=ok"));
    ASSERT_TRUE(waitFor([&] { return stateOf(id) == TicketState::Printed; }));
}

} // namespace
} // namespace kovra
