// getPrinterList and getPrinterStatus as the page calls them, over a scripted
// scheduler and service manager.
#include "till/printer/PrinterListing.h"
#include "till/printer/PrinterStatusCheck.h"

#include "tests/fixtures/DeviceTestBed.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::js;

using Names = std::vector<std::string>;
// Title and text are compared as a pair, so a change to either in the program must be repeated
// here.
const test::RecordingMessageBox::Shown failureBox{"提示", "打印机检索服务失败！请检查!"};

// GoogleTest builds a new fixture for each test, so scripted answers and recorded calls do not
// carry over from one test to the next.
class PrinterListAndStatusTest : public ::testing::Test, public test::DeviceTestBed {};

TEST_F(PrinterListAndStatusTest, LeavesOutDocumentWritersAndFaxQueuesKeepingTheOrder) {
    queues.names = Names{"Microsoft XPS Document Writer",
                         "Kitchen",
                         "Fax",
                         "Office Fax Link",
                         "microsoft pdf",
                         "Counter",
                         "fax2"};
    // The filter must not be a loose match on "microsoft" or "fax": "microsoft pdf" and "fax2"
    // stay in the list. The argument is ignored.
    EXPECT_EQ(call("getPrinterList", {js("ignored")}),
              DeviceResult::strings({"Kitchen", "microsoft pdf", "Counter", "fax2"}));
    // The scheduler answered at once, so no service was asked to start.
    EXPECT_TRUE(serviceManager.units.empty());
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(PrinterListAndStatusTest, NoPrintersOrNoAnswerGiveAnEmptyList) {
    EXPECT_EQ(call("getPrinterList"), DeviceResult::strings({}));
    // An empty optional stands for a scheduler that gave no answer, unlike the empty list before
    // it. The page sees the same result for both, and no box appears.
    queues.names.reset();
    EXPECT_EQ(call("getPrinterList"), DeviceResult::strings({}));
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(PrinterListAndStatusTest, StartsTheSchedulerAndWaitsForIt) {
    // The first checks fail, so the service is started, once, and the listing keeps checking until
    // the scheduler answers.
    queues.availableAfterChecks = 3;
    queues.names = Names{"Counter"};
    EXPECT_EQ(call("getPrinterList"), DeviceResult::strings({"Counter"}));
    EXPECT_EQ(serviceManager.units, Names{"cups.service"});
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(PrinterListAndStatusTest, ASchedulerAlreadyOnItsWayIsNotWaitedFor) {
    // With -1 the scheduler never becomes available. A service reported as already running is not
    // polled, hence the single check, and the empty list comes without a message box.
    queues.availableAfterChecks = -1;
    serviceManager.answer = ServiceStart::AlreadyRunning;
    EXPECT_EQ(call("getPrinterList"), DeviceResult::strings({}));
    EXPECT_EQ(queues.availabilityChecks, 1);
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(PrinterListAndStatusTest, EachFailedStepIsNamedAndTheUserToldOnce) {
    const struct {
        ServiceStart result;
        const char* diagnostic;
    } cases[] = {
        {ServiceStart::ManagerUnreachable, "printers: openSCManagererror\n"},
        {ServiceStart::ServiceUnknown, "printers: Openspoolererron。\n"},
        {ServiceStart::StateUnreadable, "printers: GetServicestateerror。\n"},
        {ServiceStart::StartRefused, "printers: startserviceerror。\n"},
    };
    queues.availableAfterChecks = -1;
    // A name is ready to be listed, so the empty results below show that a failed start ends the
    // listing before any names are returned.
    queues.names = Names{"Counter"};
    for (const auto& c : cases) {
        serviceManager.answer = c.result;
        // The recorder gathers boxes across rounds; without clearing it, the second round would
        // find two and the check for exactly one would fail.
        messageBox.shown.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(call("getPrinterList"), DeviceResult::strings({})) << c.diagnostic;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostic);
        EXPECT_EQ(messageBox.shown, std::vector{failureBox}) << c.diagnostic;
    }
}

TEST_F(PrinterListAndStatusTest, ASchedulerThatNeverAnswersAfterItsStartIsGivenUpOnTime) {
    queues.availableAfterChecks = -1;
    // Built by hand instead of through call() so that the wait can be cut to 300 ms; the same
    // figure must appear in the message.
    PrinterListing listing(queues, serviceManager, messageBox, std::chrono::milliseconds(300));
    testing::internal::CaptureStderr();
    EXPECT_EQ(listing.listPrinters(), Names{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "printers: the print scheduler was started but did not answer within 300 ms\n");
    EXPECT_EQ(messageBox.shown, std::vector{failureBox});
}

TEST_F(PrinterListAndStatusTest, StatusNeedsExactlyOneName) {
    EXPECT_EQ(call("getPrinterStatus"), DeviceResult::boolean(false));
    EXPECT_EQ(call("getPrinterStatus", {js("Counter"), js("x")}), DeviceResult::boolean(false));
    EXPECT_TRUE(queues.asked.empty());
}

TEST_F(PrinterListAndStatusTest, APrinterNeverOpenedIsFineAndGetsAnEntry) {
    // Paper is out on this queue, but its session was never opened, so the queue is not asked and
    // the answer is true. Asking also creates the registry entry.
    queues.printerCondition = QueueState{5, {"media-empty-error"}, {}};
    EXPECT_EQ(call("getPrinterStatus", {js("Counter")}), DeviceResult::boolean(true));
    EXPECT_TRUE(devices.printers.contains("Counter"));
    EXPECT_TRUE(queues.asked.empty());
}

TEST_F(PrinterListAndStatusTest, AnOpenPrinterIsJudgedByItsReasonsAndPrintingJobs) {
    using Job = QueueState::Job;
    // Job states as IPP numbers them. Only the reasons of a processing job count against the
    // printer.
    constexpr int pending = 3;
    constexpr int processing = 5;
    // A reason ending in -error always counts as trouble. Some conditions, such as media-empty,
    // count with -warning or -report too, while toner-low-warning does not. The same
    // document-format-error fails a processing job and is ignored on a pending one, and all jobs
    // are looked at, not just the first.
    const struct {
        std::vector<std::string> reasons;
        std::vector<Job> jobs;
        bool fine;
        const char* why;
    } cases[] = {
        {{"none"}, {}, true, "idle"},
        {{"paused"}, {}, true, "paused is no error"},
        {{"offline-report"}, {}, false, "offline"},
        {{"media-empty-error"}, {}, false, "paper out"},
        {{"media-empty-warning"}, {}, false, "paper out, whatever the severity"},
        {{"media-jam-error"}, {}, false, "paper jam"},
        {{"door-open-report"}, {}, false, "door open"},
        {{"toner-empty-error"}, {}, false, "no toner"},
        {{"output-area-full-warning"}, {}, false, "output bin full"},
        {{"spool-area-full-error"}, {}, false, "any -error reason"},
        {{"toner-low-warning", "connecting-to-device"}, {}, true, "warnings of no trouble"},
        {{"none"}, {Job{processing, {"job-printing"}}}, true, "a job printing fine"},
        {{"none"}, {Job{processing, {"document-format-error"}}}, false, "a printing job with an error"},
        {{"none"}, {Job{pending, {"document-format-error"}}}, true, "an error on a job not printing"},
        {{"none"},
         {Job{pending, {}}, Job{processing, {"media-empty-report"}}},
         false,
         "the second job counts too"},
    };
    // Without an open session each row would come back true without the queue being asked.
    ASSERT_TRUE(devices.printers.findOrCreateSession("Counter").open(spooler, "Counter"));
    for (const auto& c : cases) {
        // The printer state is 4 in each row, so the reasons and jobs alone decide the outcome.
        queues.printerCondition = QueueState{4, c.reasons, c.jobs};
        EXPECT_EQ(call("getPrinterStatus", {js("Counter")}), DeviceResult::boolean(c.fine)) << c.why;
    }
    EXPECT_EQ(queues.asked.back(), "Counter");
    // The status is read while the device lock is held.
    EXPECT_TRUE(queues.lockHeldWhileAsked);
}

TEST_F(PrinterListAndStatusTest, AStatusThatCannotBeReadCountsAsFine) {
    ASSERT_TRUE(devices.printers.findOrCreateSession("Counter").open(spooler, "Counter"));
    // The session is open, so the queue is asked, but there is no answer. That must not be shown
    // to the page as a printer fault.
    queues.printerCondition.reset();
    EXPECT_EQ(call("getPrinterStatus", {js("Counter")}), DeviceResult::boolean(true));
}

} // namespace
} // namespace kovra
