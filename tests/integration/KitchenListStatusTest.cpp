// The kitchen list asks each slot's printer how it is after its tickets, over
// real loopback sockets: the virtual printer out of paper keeps the tickets
// unconfirmed until the retry worker sees it ready, and a printer that
// answers nothing has its tickets sent and is not asked after the next list.
#include "till/network-printers/KitchenSlots.h"
#include "till/network-printers/KitchenTaskList.h"

#include "tests/fixtures/FakePrinter.h"
#include "tests/fixtures/RecordedHealthReports.h"
#include "tests/fixtures/RecordingMessageBox.h"
#include "tests/fixtures/TestPaths.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/integration/PrintTasksOnRealLinks.h"
#include "tests/integration/VirtualNetworkPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

namespace kovra {
namespace {

using test::occurrences;
using test::VirtualNetworkPrinter;
using test::waitFor;

constexpr std::chrono::milliseconds retryInterval{200};
constexpr std::chrono::milliseconds pollInterval{100};
const std::string statusRequest("\x10\x04\x01\x10\x04\x02\x10\x04\x04", 9);

class KitchenListStatusTest : public ::testing::Test, protected test::PrintTasksOnRealLinks {
protected:
    KitchenListStatusTest() : PrintTasksOnRealLinks(PrintTaskTiming{retryInterval, pollInterval}) {}
    void SetUp() override {
        profiles.write("8007M.ini", "[cut]\ncmd=29,86,0\n");
        printers.reloadKitchenProfile();
        service.setHealthListener(&reports);
        kitchenList.watchPrinters(service.health(), links);
        service.runner().setKitchenOutput(&kitchenList);
    }
    void TearDown() override { service.stopRetryWorker(); }

    // Queues one ticket per text on slot 0, printed at `address`, and prints
    // the list as the page does, under the device lock; answers their ids.
    std::vector<std::int64_t> printList(const std::string& address, const std::vector<std::string>& texts) {
        const std::lock_guard lock(deviceLock.mutex());
        slots.assignSlot(address, 0);
        for (const std::string& text : texts)
            kitchenList.add(KitchenTaskItem{
                .slot = 0, .head = {}, .text = text, .size = {}, .feed = 0, .cut = true, .alert = 0});
        std::vector<std::int64_t> ids;
        for (const JournalTicket& ticket : service.journal().kitchenList())
            ids.push_back(ticket.id);
        kitchenList.printKitchenList();
        return ids;
    }

    test::RecordedHealthReports reports;
    test::RecordingMessageBox messageBox;
    KitchenSlots slots{PosixTcpNetwork::shared(), messageBox};
    KitchenTaskList kitchenList{slots, printers, service.journal(), linkTable, "reprint"};
};

TEST_F(KitchenListStatusTest, OutOfPaperTheTicketsWaitUnconfirmedAndCountAsPrintedOnceThePaperIsIn) {
    constexpr char address[] = "127.0.0.193";
    const std::string printerKey = networkPrinterKey(address);
    VirtualNetworkPrinter printer{address};
    ASSERT_TRUE(printer.listening()) << printer.error();
    ASSERT_TRUE(printer.control().change("paper=out"));

    testing::internal::CaptureStderr();
    const std::vector<std::int64_t> ids = printList(address, {"soup", "rice"});
    const std::string stderrText = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ids.size(), 2u);
    for (const std::int64_t id : ids)
        EXPECT_EQ(stateOf(id), TicketState::Sending) << id;
    EXPECT_EQ(service.journal().undecided(printerKey).size(), 2u);
    EXPECT_TRUE(service.health().troubled(printerKey));
    EXPECT_NE(stderrText.find("net: " + printerKey + " paper end, 2 tickets waiting"), std::string::npos)
        << stderrText;
    const std::optional<PrinterHealthReport> report = reports.last();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->printer, printerKey);
    EXPECT_EQ(report->waiting, 2);
    EXPECT_NE(std::find(report->condition.reasons.begin(), report->condition.reasons.end(), "media-empty"),
              report->condition.reasons.end());
    EXPECT_EQ(report->tickets.size(), 2u);

    service.startRetryWorker();
    std::this_thread::sleep_for(5 * pollInterval); // polled, still out of paper
    EXPECT_EQ(stateOf(ids[0]), TicketState::Sending);
    ASSERT_TRUE(printer.control().change("paper=ok"));
    ASSERT_TRUE(waitFor(
        [&] { return stateOf(ids[0]) == TicketState::Printed && stateOf(ids[1]) == TicketState::Printed; }));
    ASSERT_TRUE(waitFor([&] { return reports.last() && reports.last()->waiting == 0; }));
    std::this_thread::sleep_for(3 * retryInterval); // passes with nothing left to print
    const std::string bytes = printer.storedBytes();
    EXPECT_EQ(occurrences(bytes, "soup"), 1u);
    EXPECT_EQ(occurrences(bytes, "rice"), 1u);
    EXPECT_EQ(stateOf(ids[1]), TicketState::Printed);
}

TEST_F(KitchenListStatusTest, AReadyPrinterHasTheTicketsPrinted) {
    constexpr char address[] = "127.0.0.194";
    VirtualNetworkPrinter printer{address};
    ASSERT_TRUE(printer.listening()) << printer.error();
    const std::vector<std::int64_t> ids = printList(address, {"tea"});
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(stateOf(ids[0]), TicketState::Printed);
    EXPECT_FALSE(service.health().troubled(networkPrinterKey(address)));
}

TEST_F(KitchenListStatusTest, APrinterThatAnswersNothingHasTheTicketsSentAndIsNotAskedAfterTheNextList) {
    test::FakePrinter printer("127.0.0.195");
    ASSERT_TRUE(printer.listening()) << printer.lastError();
    const std::vector<std::int64_t> first = printList(printer.address(), {"AB"});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(stateOf(first[0]), TicketState::Sent);
    const std::vector<std::int64_t> second = printList(printer.address(), {"CD"});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(stateOf(second[0]), TicketState::Sent);

    ASSERT_TRUE(printer.waitUntilAllClosed());
    const std::vector<test::FakePrinter::Connection> connections = printer.connections();
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(occurrences(connections[0].bytes, "AB"), 1u);
    EXPECT_TRUE(connections[0].bytes.ends_with(statusRequest)) << "asked after its tickets";
    EXPECT_EQ(occurrences(connections[1].bytes, "CD"), 1u);
    EXPECT_EQ(occurrences(connections[1].bytes, statusRequest), 0u) << "remembered as silent";
    EXPECT_FALSE(service.health().troubled(networkPrinterKey(printer.address())));
}

// A kitchen ticket the retry worker sends (printed again by the cashier, or
// taken over from a till that ended) is asked after as the page's list is.
TEST_F(KitchenListStatusTest, AKitchenTicketTheRetryWorkerSendsWaitsUnconfirmedWhileThePrinterIsOutOfPaper) {
    constexpr char address[] = "127.0.0.196";
    const std::string printerKey = networkPrinterKey(address);
    VirtualNetworkPrinter printer{address};
    ASSERT_TRUE(printer.listening()) << printer.error();
    const std::vector<std::int64_t> ids = printList(address, {"dumplings"});
    ASSERT_EQ(ids.size(), 1u);
    ASSERT_EQ(stateOf(ids[0]), TicketState::Printed);

    ASSERT_TRUE(printer.control().change("paper=out"));
    service.journal().reprint(ids);
    service.startRetryWorker();
    ASSERT_TRUE(waitFor([&] { return service.health().troubled(printerKey); }));
    EXPECT_EQ(stateOf(ids[0]), TicketState::Sending);
    EXPECT_EQ(service.journal().undecided(printerKey).size(), 1u);
    const std::optional<PrinterHealthReport> report = reports.last();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->waiting, 1);

    ASSERT_TRUE(printer.control().change("paper=ok"));
    ASSERT_TRUE(waitFor([&] { return stateOf(ids[0]) == TicketState::Printed; }));
    std::this_thread::sleep_for(3 * retryInterval); // passes with nothing left to print
    const std::string bytes = printer.storedBytes();
    EXPECT_EQ(occurrences(bytes, "dumplings"), 2u) << "the list, then the one copy printed again";
    EXPECT_EQ(occurrences(bytes, "reprint"), 1u);
}

} // namespace
} // namespace kovra
