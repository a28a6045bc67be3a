// Spooler tickets followed to the paper by their job, through a private CUPS
// scheduler with a raw queue to a fake printer on loopback: sent once the
// scheduler has the job, printed once it has completed, left sent (not
// printed, not for the cashier) while the queue keeps it, held for the
// cashier when the job is cancelled.
#include "platform/cups/CupsPrinterQueues.h"

#include "tests/fixtures/FakePrinter.h"
#include "tests/fixtures/PrivateCups.h"
#include "tests/fixtures/TestPaths.h"
#include "tests/fixtures/WaitFor.h"
#include "tests/integration/PrintTasksOnRealLinks.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace kovra {
namespace {

using test::waitFor;

constexpr char queue[] = "Followed";
constexpr char deviceAddress[] = "127.0.0.196";
constexpr std::chrono::milliseconds retryInterval{200};
constexpr std::chrono::milliseconds pollInterval{100};

class SpoolerJobConfirmationTest : public ::testing::Test, protected test::PrintTasksOnRealLinks {
protected:
    static void SetUpTestSuite() {
        cups = std::make_unique<test::PrivateCups>();
        if (cups->running())
            queueMade = cups->addRawQueue(queue, std::string("socket://") + deviceAddress + ":9100");
    }
    static void TearDownTestSuite() { cups.reset(); }

    SpoolerJobConfirmationTest() : PrintTasksOnRealLinks(PrintTaskTiming{retryInterval, pollInterval}) {
        profiles.write("58T.ini", "[cut]\ncmd=29,86,0\n");
        service.spoolerJobs().setJobProgressSource(
            [](int jobId) { return CupsPrinterQueues::shared().jobProgress(jobId); });
    }
    void SetUp() override {
        ASSERT_TRUE(cups->running()) << cups->lastError();
        ASSERT_TRUE(queueMade) << cups->lastError();
        ASSERT_TRUE(device.listening()) << device.lastError();
    }
    void TearDown() override {
        service.stopRetryWorker();
        EXPECT_TRUE(cups->startQueue(queue)) << cups->lastError();
        EXPECT_TRUE(cups->waitUntilIdle()) << cups->errorLog();
    }

    std::int64_t printTicket(const std::string& text) {
        service.runPrintTask(R"({"printerName":"Followed","ipaddress":"","printerType":2,"printerModel":"",)"
                             R"("contents":[{"type":0,"content":")" +
                             text + R"(","remark":8}]})");
        return ++tickets;
    }
    // The ticket stays as it is over several polls of the retry worker.
    void expectStaysSentAndOffTheCashiersList(std::int64_t id) {
        std::this_thread::sleep_for(5 * pollInterval);
        EXPECT_EQ(stateOf(id), TicketState::Sent);
        EXPECT_TRUE(service.journal().undecided(queue).empty());
    }

    static inline std::unique_ptr<test::PrivateCups> cups;
    static inline bool queueMade = false;

    test::FakePrinter device{deviceAddress};
    std::int64_t tickets = 0;
};

TEST_F(SpoolerJobConfirmationTest, ATicketIsPrintedOnceItsJobHasCompleted) {
    const std::int64_t id = printTicket("AB");
    // The page's call returned with the job handed over, not printed.
    EXPECT_EQ(stateOf(id), TicketState::Sent);
    service.startRetryWorker();
    ASSERT_TRUE(waitFor([&] { return stateOf(id) == TicketState::Printed; })) << cups->errorLog();
    EXPECT_EQ(device.allBytes(), "\x1b@AB");
}

TEST_F(SpoolerJobConfirmationTest, AStoppedQueueLeavesTheTicketUnconfirmedUntilItPrintsOnRestart) {
    ASSERT_TRUE(cups->stopQueue(queue)) << cups->lastError();
    const std::int64_t id = printTicket("CD");
    service.startRetryWorker();
    expectStaysSentAndOffTheCashiersList(id);
    EXPECT_TRUE(device.allBytes().empty());

    ASSERT_TRUE(cups->startQueue(queue)) << cups->lastError();
    ASSERT_TRUE(waitFor([&] { return stateOf(id) == TicketState::Printed; })) << cups->errorLog();
    EXPECT_EQ(device.allBytes(), "\x1b@CD");
}

TEST_F(SpoolerJobConfirmationTest, ASchedulerThatIsAwayAndComesBackWithTheJobPrintsItOnce) {
    ASSERT_TRUE(cups->stopQueue(queue)) << cups->lastError();
    const std::int64_t id = printTicket("EF");
    const std::string server = cups->server();
    cups->stop();
    // Stopping gives CUPS_SERVER back; the till still asks this scheduler,
    // which is away for now, and so do the later tests once it is back.
    setenv("CUPS_SERVER", server.c_str(), 1);
    service.startRetryWorker();
    // The job's fate cannot be known while the scheduler is away.
    expectStaysSentAndOffTheCashiersList(id);

    ASSERT_TRUE(cups->restart()) << cups->lastError();
    ASSERT_TRUE(cups->startQueue(queue)) << cups->lastError();
    ASSERT_TRUE(waitFor([&] { return stateOf(id) == TicketState::Printed; })) << cups->errorLog();
    EXPECT_EQ(device.allBytes(), "\x1b@EF");
}

TEST_F(SpoolerJobConfirmationTest, ACancelledJobIsHeldForTheCashier) {
    ASSERT_TRUE(cups->stopQueue(queue)) << cups->lastError();
    const std::int64_t id = printTicket("GH");
    service.startRetryWorker();
    testing::internal::CaptureStderr();
    ASSERT_EQ(cupsCancelJob(queue, CUPS_JOBID_ALL), 1) << cupsLastErrorString();
    ASSERT_TRUE(waitFor([&] { return stateOf(id) == TicketState::Held; }));
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_NE(stderrText.find("was cancelled"), std::string::npos) << stderrText;
    const std::vector<JournalTicket> undecided = service.journal().undecided(queue);
    ASSERT_EQ(undecided.size(), 1u);
    EXPECT_EQ(undecided[0].id, id);
    EXPECT_TRUE(device.allBytes().empty());
}

TEST_F(SpoolerJobConfirmationTest, ATillThatEndsWhileTheJobWaitsLeavesItToTheScheduler) {
    ASSERT_TRUE(cups->stopQueue(queue)) << cups->lastError();
    const std::string path = journalFolder.path() + "/ended.db";
    {
        PrintTaskService ended{printers, spooler, links, deviceLock, PrintJournal::Settings{.path = path}};
        ended.spoolerJobs().setJobProgressSource(
            [](int jobId) { return CupsPrinterQueues::shared().jobProgress(jobId); });
        ended.runPrintTask(R"({"printerName":"Followed","ipaddress":"","printerType":2,"printerModel":"",)"
                           R"("contents":[{"type":0,"content":"IJ","remark":8}]})");
    }
    // The next till does not print it again: it would come out twice once
    // the queue goes on.
    PrintJournal next(PrintJournal::Settings{.path = path});
    EXPECT_EQ(next.ticket(1).value().state, TicketState::Sent);
    EXPECT_TRUE(next.waitingToSend().empty());
}

} // namespace
} // namespace kovra
