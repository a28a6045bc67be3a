#include "till/print-tasks/PrintTaskRetryWorker.h"
#include "till/print-tasks/PrintTaskRunner.h"
#include "till/print-tasks/TaskOutput.h"
#include "till/printer/DeviceLock.h"

#include "tests/fixtures/MemoryPrintJournal.h"
#include "tests/fixtures/RecordingSpooler.h"
#include "tests/fixtures/RecordingTaskLinks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace kovra {
namespace {

using namespace std::chrono_literals;

const std::string gone =
    R"({"printerName":"Gone","ipaddress":"","printerType":2,"printerModel":"","contents":[]})";

// Polls a condition for at most ten seconds; the spooler double is read under
// the DeviceLock, which the worker holds while it prints.
bool eventually(DeviceLock& deviceLock, const std::function<bool()>& condition) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        {
            const DeviceLock::Guard guard(deviceLock);
            if (condition())
                return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class PrintTaskRetryWorkerTest : public testing::Test {
protected:
    PrintTaskRetryWorkerTest() {
        spooler.missing.insert("Gone");
        testing::internal::CaptureStderr(); // the "not reached" lines
    }
    ~PrintTaskRetryWorkerTest() override { testing::internal::GetCapturedStderr(); }

    std::size_t opensOfGone() const {
        const auto calls = spooler.calls("Gone");
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "open"));
    }

    test::RecordingSpooler spooler; // outlives the printers it opened
    PrinterRegistry printers;
    test::RecordingTaskLinks links;
    TaskOutput output{printers, spooler, links};
    test::MemoryPrintJournal queue;
    PrintTaskRunner runner{output, queue.journal, queue.health};
    DeviceLock deviceLock;
};

TEST_F(PrintTaskRetryWorkerTest, APrinterThatStaysAwayCostsOneAttemptPerPassAndKeepsItsOrder) {
    runner.runPrintTask(gone);
    runner.runPrintTask(gone);
    PrintTaskRetryWorker worker(runner, queue.journal, queue.health, links, deviceLock);
    worker.runPass();
    // Each page call tries the printer's oldest ticket first; the pass stops
    // at the printer's first failure.
    EXPECT_EQ(opensOfGone(), 3u);
    EXPECT_EQ(queue.size(), 2u);
}

TEST_F(PrintTaskRetryWorkerTest, ATaskPrintsOnceAfterItsPrinterComesBack) {
    runner.runPrintTask(gone);
    PrintTaskRetryWorker worker(runner, queue.journal, queue.health, links, deviceLock, 5ms);
    worker.start();
    ASSERT_TRUE(
        eventually(deviceLock, [&] { return opensOfGone() >= 4; })); // several passes without the printer
    {
        const DeviceLock::Guard guard(deviceLock);
        spooler.missing.clear();
    }
    ASSERT_TRUE(eventually(deviceLock, [&] { return !spooler.writes("Gone").empty(); }));
    std::this_thread::sleep_for(50ms); // more passes, with nothing left to do
    worker.stop();
    EXPECT_EQ(spooler.writes("Gone").size(), 1u);
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(PrintTaskRetryWorkerTest, WaitsForThePagesDocumentAndForTheDeviceLock) {
    runner.runPrintTask(gone);
    spooler.missing.clear();
    PrintTaskRetryWorker worker(runner, queue.journal, queue.health, links, deviceLock, 1ms);
    {
        auto documentLock = runner.tryLockDocuments();
        ASSERT_TRUE(documentLock.owns_lock());
        worker.start();
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(queue.size(), 1u);
    }
    {
        const DeviceLock::Guard guard(deviceLock);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(queue.size(), 1u);
    }
    EXPECT_TRUE(eventually(deviceLock, [&] { return queue.size() == 0; }));
}

TEST_F(PrintTaskRetryWorkerTest, StopsPromptlyEvenFromAThreadHoldingTheDeviceLock) {
    runner.runPrintTask(gone);
    PrintTaskRetryWorker worker(runner, queue.journal, queue.health, links, deviceLock, 1ms);
    const DeviceLock::Guard guard(deviceLock);
    worker.start();
    EXPECT_TRUE(worker.started());
    std::this_thread::sleep_for(20ms); // the worker now polls for the lock
    worker.stop();
    EXPECT_FALSE(worker.started());
    EXPECT_EQ(queue.size(), 1u); // nothing taken while it waited
    worker.start();              // a stopped worker stays stopped
    EXPECT_FALSE(worker.started());
}

// A network printer took a ticket and then said it cannot print: the ticket
// waits in it, unconfirmed. What the printer says while it waits decides
// whether the ticket printed by itself once the printer is well again, or
// whether only the cashier can tell (the printer went away, and a power cycle
// empties its buffer).
TEST_F(PrintTaskRetryWorkerTest, AnUnconfirmedTicketIsHeldOnlyWhenItsPrinterWentAway) {
    const std::string address = "127.0.0.9";
    const std::string task =
        R"({"printerName":"","ipaddress":")" + address +
        R"(","printerType":3,"printerModel":"","printerWidth":32,"printerFlag":0,)"
        R"("contents":[{"type":0,"content":"table 7\n","remark":0,"paraLen":0,"para":[]}]})";
    // An ESC/POS printer reports itself offline at paper end and with its
    // cover open (DLE EOT 1, bit 3), and still holds what it was given.
    const PrinterCondition paperEnd{.answered = true, .online = false, .reasons = {"media-empty"}};
    const PrinterCondition coverOpen{.answered = true, .online = false, .reasons = {"cover-open"}};
    const PrinterCondition ready{.answered = true, .online = true, .reasons = {}};
    struct Case {
        const char* what;
        bool reachableMeanwhile;
        PrinterCondition meanwhile;
        TicketState afterwards;
    };
    const Case cases[] = {
        {"paper end, reported offline", true, paperEnd, TicketState::Printed},
        {"cover open, reported offline", true, coverOpen, TicketState::Printed},
        {"paper end, not offline",
         true,
         {.answered = true, .online = true, .reasons = {"media-empty"}},
         TicketState::Printed},
        {"not reached meanwhile", false, paperEnd, TicketState::Held},
    };
    for (const Case& c : cases) {
        test::MemoryPrintJournal journal;
        test::RecordingTaskLinks network;
        TaskOutput taskOutput{printers, spooler, network};
        PrintTaskRunner taskRunner{taskOutput, journal.journal, journal.health};
        PrintTaskRetryWorker worker(taskRunner, journal.journal, journal.health, network, deviceLock);
        network.setCondition(address, paperEnd);
        taskRunner.runPrintTask(task);
        const std::vector<std::string> troubled = journal.health.troubledPrinters();
        ASSERT_EQ(troubled.size(), 1u) << c.what;
        const std::vector<JournalTicket> unconfirmed = journal.journal.undecided(troubled.front());
        ASSERT_EQ(unconfirmed.size(), 1u) << c.what;

        network.setCondition(address, c.meanwhile);
        network.setUnreachable(address, !c.reachableMeanwhile);
        worker.pollTroubledPrinters();
        network.setUnreachable(address, false);
        network.setCondition(address, ready);
        worker.pollTroubledPrinters();

        EXPECT_EQ(journal.journal.ticket(unconfirmed.front().id)->state, c.afterwards) << c.what;
        EXPECT_EQ(network.sends().size(), 1u) << c.what; // never sent by itself a second time
        EXPECT_TRUE(journal.health.troubledPrinters().empty()) << c.what;
    }
}

// What the page's process before told of its printers died with it; the one
// that starts tells it again from the journal and from the printers
// themselves.
TEST_F(PrintTaskRetryWorkerTest, AStartingProcessTellsOfThePrintersItsJournalHasTicketsFor) {
    struct RecordingListener final : PrinterHealthListener {
        void printerHealthChanged(const PrinterHealthReport& report) override { reports.push_back(report); }
        std::vector<PrinterHealthReport> reports;
    };
    const auto addFor = [&](const std::string& printer) {
        const NewTicket ticket{TicketKind::Task, printer, "{}", "table 7"};
        return queue.journal.add(std::span(&ticket, 1)).front();
    };
    // Held for the cashier, its printer well again.
    const std::int64_t held = addFor("127.0.0.21:9100");
    queue.journal.claim(held);
    queue.journal.noteUnconfirmed(held, "paper end");
    queue.journal.holdUnconfirmed("127.0.0.21:9100");
    // Waiting for a printer whose paper ran out.
    addFor("127.0.0.22:9100");
    links.setCondition("127.0.0.22", {.answered = true, .online = false, .reasons = {"media-empty"}});
    // Waiting for a printer that prints: the next pass sends it, nobody needs to hear of it.
    addFor("127.0.0.23:9100");
    // Printed: nothing to tell.
    const std::int64_t printed = addFor("127.0.0.24:9100");
    queue.journal.claim(printed);
    queue.journal.finish(printed, TicketState::Printed);

    PrinterHealth restarted(queue.journal);
    RecordingListener listener;
    restarted.setListener(&listener);
    PrintTaskRetryWorker worker(runner, queue.journal, restarted, links, deviceLock);
    worker.restateJournalPrinters();

    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.reports[0].printer, "127.0.0.21:9100");
    EXPECT_TRUE(listener.reports[0].condition.readyToPrint());
    ASSERT_EQ(listener.reports[0].tickets.size(), 1u);
    EXPECT_EQ(listener.reports[0].tickets[0].id, held);
    EXPECT_EQ(listener.reports[1].printer, "127.0.0.22:9100");
    EXPECT_EQ(listener.reports[1].condition.reasons, std::vector<std::string>{"media-empty"});
    EXPECT_EQ(listener.reports[1].waiting, 1);
    EXPECT_EQ(restarted.troubledPrinters(), std::vector<std::string>{"127.0.0.22:9100"});
    EXPECT_TRUE(links.sends().empty()) << "telling is no printing";
    worker.restateJournalPrinters(); // every one of them heard of by now
    EXPECT_EQ(listener.reports.size(), 2u);
}

TEST_F(PrintTaskRetryWorkerTest, StartsOnlyOnce) {
    PrintTaskRetryWorker worker(runner, queue.journal, queue.health, links, deviceLock, 1h);
    worker.start();
    worker.start();
    EXPECT_TRUE(worker.started());
    worker.stop(); // interrupts the long sleep
    EXPECT_FALSE(worker.started());
}

} // namespace
} // namespace kovra
