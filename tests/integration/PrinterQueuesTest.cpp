// The printer list and status against a CUPS scheduler of the test's own.
#include "platform/cups/CupsPrinterQueues.h"
#include "platform/cups/CupsSpooler.h"
#include "platform/system/SystemdServiceManager.h"
#include "till/printer/PrinterListing.h"
#include "till/printer/PrinterRegistry.h"
#include "till/printer/PrinterStatusCheck.h"

#include "tests/fixtures/FakePrinter.h"
#include "tests/fixtures/PrinterConditionPrinter.h"
#include "tests/fixtures/PrivateCups.h"
#include "tests/fixtures/RecordingMessageBox.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace kovra {
namespace {

using Names = std::vector<std::string>;

// Polls about ten times a second until the condition holds, because the scheduler acts on jobs and
// requests in its own time. The bound limits how long new attempts are started; a condition that
// blocks can run past it.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::seconds bound = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // One last look after the deadline: it catches a change made during the final sleep, and with
    // a bound of zero the condition is still tried once.
    return condition();
}

// Compares whole strings, so "media-empty" is not found in a list that holds "media-empty-error".
bool contains(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Sets an environment variable for the test's length.
class ScopedEnvironment {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
    // name is kept as a pointer, so it must outlive the object; the tests pass literals.
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        setenv(name, value.c_str(), 1);
        // CUPS remembers the server it last used. Resetting it makes the next request work out the
        // server again, so a changed CUPS_SERVER takes effect.
        cupsSetServer(nullptr);
    }
    // Puts back the state from before, telling a variable that was absent from one that was set to
    // an empty string, then makes CUPS forget the temporary server.
    ~ScopedEnvironment() {
        if (m_previous)
            setenv(m_name, m_previous->c_str(), 1);
        else
            unsetenv(m_name);
        cupsSetServer(nullptr);
    }

private:
    const char* m_name;
    // Empty when the variable did not exist, in which case the destructor removes it instead of
    // setting it.
    std::optional<std::string> m_previous;
};

// What an administrator does with cupsdisable / cupsenable.
bool setPaused(const std::string& printer, bool paused) {
    ipp_t* request = ippNewRequest(paused ? IPP_OP_PAUSE_PRINTER : IPP_OP_RESUME_PRINTER);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     printer.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest frees the request itself, so just the response is deleted here; ippDelete
    // accepts a null response.
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    // IPP numbers its success codes from 0 up to this one and its errors above it, so success with
    // a remark, such as an ignored attribute, also counts.
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Sends the reasons as the queue's new printer-state-reasons, through the request that also
// modifies queues. To say that there are none, pass the IPP keyword "none", not an empty list:
// ippAddStrings adds no attribute for zero values.
bool setReasons(const std::string& printer, const std::vector<const char*>& reasons) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     printer.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons",
                  static_cast<int>(reasons.size()), nullptr, reasons.data());
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Gives each test a scheduler of its own, so a test can stop it, pause queues or count jobs
// without disturbing another. Tests change the scheduler directly through CUPS requests, then read
// it back through the queue and status classes.
class PrinterQueuesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cups.running()) << cups.lastError(); }

    // Opens the printer the way openPrinter does, under its name.
    bool openInRegistry(const std::string& name) {
        // Leaves the open printer in the registry's session, where PrinterStatusCheck and the
        // tests find it again by name.
        return printers.findOrCreateSession(name).open(spooler, name);
    }

    // Declared first, so it is destroyed last: the spooler and the sessions go away while the
    // scheduler object still exists.
    test::PrivateCups cups;
    CupsPrinterQueues queues;
    test::RecordingMessageBox messageBox;
    CupsSpooler spooler;
    PrinterRegistry printers;
    // No test may reach the machine's own service manager.
    ScopedEnvironment noSystemBus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kovra-test-bus"};
};

// The queues are added out of order to show that the order comes from the scheduler.
// "Office_Fax_Link" shows that a fax is recognised inside a longer name, and "microsoft_pdf" that
// a name starting with the maker's is not enough to be left out.
TEST_F(PrinterQueuesTest, ListsTheQueuesInTheSchedulersOrderLeavingOutWritersAndFax) {
    for (const char* name :
         {"Kitchen", "Microsoft_XPS_Writer", "Counter", "Fax", "Office_Fax_Link", "microsoft_pdf"})
        ASSERT_TRUE(cups.addRawQueue(name, "socket://127.0.0.51:9100")) << cups.lastError();

    PrinterListing listing(queues, SystemdServiceManager::shared(), messageBox);
    EXPECT_EQ(listing.listPrinters(), (Names{"Counter", "Kitchen", "microsoft_pdf"}));
    EXPECT_TRUE(messageBox.shown.empty());
}

// An empty list is a valid answer here, so no message box may appear. The next test gets the same
// empty list from a failure, and there the box is what tells the two apart.
TEST_F(PrinterQueuesTest, ASchedulerWithoutQueuesGivesAnEmptyList) {
    EXPECT_EQ(queues.printerNames(), Names{});
    EXPECT_EQ(PrinterListing(queues, SystemdServiceManager::shared(), messageBox).listPrinters(), Names{});
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(PrinterQueuesTest, AnUnreachableSchedulerThatCannotBeStartedIsReported) {
    const std::string server = cups.server();
    cups.stop();
    // The address is read before the stop and set again after it, so the queries go to the place
    // where the scheduler used to be and not to another one on the machine.
    ScopedEnvironment stoppedServer("CUPS_SERVER", server);
    EXPECT_FALSE(queues.schedulerAvailable());

    // Two reports are expected, a line on the error output and a message box. Starting the service
    // cannot succeed because the fixture points the system bus at a socket path that does not
    // exist.
    testing::internal::CaptureStderr();
    EXPECT_EQ(PrinterListing(queues, SystemdServiceManager::shared(), messageBox).listPrinters(), Names{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "printers: openSCManagererror\n");
    const std::vector<test::RecordingMessageBox::Shown> expected{{"提示", "打印机检索服务失败！请检查!"}};
    EXPECT_EQ(messageBox.shown, expected);
}

TEST_F(PrinterQueuesTest, APausedPrinterIsFine) {
    ASSERT_TRUE(cups.addRawQueue("Counter", "socket://127.0.0.51:9100"));
    ASSERT_TRUE(openInRegistry("Counter"));
    PrinterStatusCheck check(printers, queues);
    EXPECT_TRUE(check.isFine("Counter"));

    ASSERT_TRUE(setPaused("Counter", true));
    // Reading the reason back proves that the pause reached the scheduler; otherwise the last
    // expectation could pass on a queue that was still running.
    const std::optional<QueueState> condition = queues.condition("Counter");
    ASSERT_TRUE(condition);
    EXPECT_TRUE(contains(condition->reasons, "paused"));
    EXPECT_TRUE(check.isFine("Counter"));
}

// Reasons as a backend reports them, set on the queue by an administrator's request.
TEST_F(PrinterQueuesTest, JudgesTheReasonsTheSchedulerReports) {
    // The ending does not decide: a jam counts as a fault even as a warning, while low toner
    // passes as a warning or a report. In the last case "paused" alone would be fine, but one bad
    // reason beside it is enough.
    const struct {
        std::vector<const char*> reasons;
        bool fine;
    } cases[] = {
        {{"media-empty-error"}, false},     {{"media-jam-warning"}, false},
        {{"offline-report"}, false},        {{"door-open-report"}, false},
        {{"toner-low-report"}, true},       {{"marker-supply-low-warning"}, true},
        {{"other-error", "paused"}, false},
    };
    ASSERT_TRUE(cups.addRawQueue("Counter", "socket://127.0.0.51:9100"));
    ASSERT_TRUE(openInRegistry("Counter"));
    PrinterStatusCheck check(printers, queues);
    for (const auto& c : cases) {
        ASSERT_TRUE(setReasons("Counter", c.reasons)) << cupsLastErrorString();
        const std::optional<QueueState> condition = queues.condition("Counter");
        ASSERT_TRUE(condition);
        // Confirms that the scheduler really holds this case's reasons before the judgement on
        // them is tested.
        for (const char* reason : c.reasons)
            EXPECT_TRUE(contains(condition->reasons, reason)) << reason;
        EXPECT_EQ(check.isFine("Counter"), c.fine) << c.reasons.front();
    }
}

// Nothing listens at the device's address: the job stays printing while the
// backend retries, and the scheduler reports it as such.
TEST_F(PrinterQueuesTest, ReadsThePrintingJobs) {
    ASSERT_TRUE(cups.addRawQueue("Counter", "socket://127.0.0.52:9100"));
    ASSERT_TRUE(openInRegistry("Counter"));
    // Dereferences the session's printer, which is there because the registry open was asserted
    // just before.
    SpoolerPrinter& printer = *printers.findOrCreateSession("Counter").printer;
    ASSERT_TRUE(printer.startDocument("receipt").ok());
    ASSERT_TRUE(printer.startPage().ok());
    ASSERT_TRUE(printer.write(std::string_view("hello\n")));
    ASSERT_TRUE(printer.endPage().ok());

    // The scheduler starts the job some time after the page has ended, so the state is polled. The
    // size is checked before the first job is looked at.
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<QueueState> condition = queues.condition("Counter");
        return condition && condition->activeJobs.size() == 1 &&
               condition->activeJobs[0].state == QueueState::jobProcessing;
    })) << cups.errorLog();
    // Read afresh, as the state seen inside the polling function is gone when it returns.
    const std::optional<QueueState> condition = queues.condition("Counter");
    ASSERT_TRUE(condition);
    ASSERT_EQ(condition->activeJobs.size(), 1u);
    EXPECT_TRUE(contains(condition->activeJobs[0].reasons, "job-printing"));
    EXPECT_TRUE(PrinterStatusCheck(printers, queues).isFine("Counter"));
}

TEST_F(PrinterQueuesTest, AnUnknownPrinterCannotBeRead) {
    EXPECT_FALSE(queues.condition("NoSuchQueue"));
}

TEST_F(PrinterQueuesTest, AStoppedQueueIsOfflineAndReasonsAreNamedAsTheNetworkPrintersNameThem) {
    ASSERT_TRUE(cups.addRawQueue("Counter", "socket://127.0.0.51:9100"));
    // No session is opened in this test: the queue's condition is read by name without one, and a
    // paused queue is offline here although isFine accepts it.
    PrinterStatusCheck check(printers, queues);
    ASSERT_TRUE(setPaused("Counter", true));
    EXPECT_EQ(check.queueCondition("Counter"), (PrinterCondition{true, false, {"offline-report"}}));
    // Resumed so that the pause does not make the cases below offline as well.
    ASSERT_TRUE(setPaused("Counter", false));

    // The ending is dropped and "door-open" becomes "cover-open". Reasons without a name of their
    // own are merged: a jam and low toner together give a single "other". The second flag turns
    // false just for the offline report.
    const struct {
        std::vector<const char*> reasons;
        PrinterCondition expected;
    } cases[] = {
        {{"none"}, {true, true, {}}},
        {{"media-empty-error"}, {true, true, {"media-empty"}}},
        {{"media-low-report", "door-open-report"}, {true, true, {"media-low", "cover-open"}}},
        {{"offline-report"}, {true, false, {"offline-report"}}},
        {{"media-jam-error", "toner-low-warning"}, {true, true, {"other"}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setReasons("Counter", c.reasons)) << cupsLastErrorString();
        EXPECT_EQ(check.queueCondition("Counter"), c.expected) << c.reasons.front();
    }
}

// A silent scheduler says nothing about the printer, so the result is no condition at all, not an
// offline one, and a job's progress is unknown.
TEST_F(PrinterQueuesTest, ASchedulerThatDoesNotAnswerGivesNoQueueConditionAndNoJobProgress) {
    ASSERT_TRUE(cups.addRawQueue("Counter", "socket://127.0.0.51:9100"));
    const std::string server = cups.server();
    cups.stop();
    ScopedEnvironment stoppedServer("CUPS_SERVER", server);
    EXPECT_EQ(PrinterStatusCheck(printers, queues).queueCondition("Counter"), std::nullopt);
    EXPECT_EQ(queues.jobProgress(1), JobProgress::Unknown);
}

// The job of a ticket followed from the spooler's document to the printer.
TEST_F(PrinterQueuesTest, TheLastEndedDocumentsJobIsFollowedToCompletion) {
    constexpr char printerAddress[] = "127.0.0.145";
    test::FakePrinter device(printerAddress);
    ASSERT_TRUE(device.listening()) << device.lastError();
    ASSERT_TRUE(cups.addRawQueue("Counter", std::string("socket://") + printerAddress + ":9100"));
    std::unique_ptr<SpoolerPrinter> printer = spooler.open("Counter");
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->lastJobId(), 0);

    ASSERT_TRUE(printer->startDocument(Spooler::documentTitle).ok());
    ASSERT_TRUE(printer->startPage().ok());
    ASSERT_TRUE(printer->write(std::string_view("TABLE 7\r\n")));
    ASSERT_TRUE(printer->endPage().ok());
    ASSERT_TRUE(printer->endDocument().ok());
    const int jobId = printer->lastJobId();
    ASSERT_GT(jobId, 0);
    // Completion is awaited before the device's bytes are compared, since the scheduler delivers
    // the job after endDocument has returned.
    EXPECT_TRUE(waitUntil([&] { return queues.jobProgress(jobId) == JobProgress::Completed; }))
        << cups.errorLog();
    EXPECT_EQ(device.allBytes(), "TABLE 7\r\n");

    // A document that never got a byte sent nothing: there is no job to follow.
    ASSERT_TRUE(printer->startDocument(Spooler::documentTitle).ok());
    ASSERT_TRUE(printer->startPage().ok());
    EXPECT_FALSE(printer->endPage().ok());
    printer->endDocument();
    // The number falls back to 0 and does not stay at the earlier job's, so that job's completion
    // cannot be taken for this document's.
    EXPECT_EQ(printer->lastJobId(), 0);
    EXPECT_EQ(queues.jobProgress(0), JobProgress::Unknown);
    // A number this private scheduler has not given out.
    EXPECT_EQ(queues.jobProgress(jobId + 1000), JobProgress::Unknown);
}

TEST_F(PrinterQueuesTest, AJobWhoseDeviceDoesNotAnswerIsProcessingAndACancelledOneSaysSo) {
    ASSERT_TRUE(cups.addRawQueue("Counter", "socket://127.0.0.52:9100"));
    std::unique_ptr<SpoolerPrinter> printer = spooler.open("Counter");
    ASSERT_TRUE(printer);
    ASSERT_TRUE(printer->startDocument(Spooler::documentTitle).ok());
    ASSERT_TRUE(printer->startPage().ok());
    ASSERT_TRUE(printer->write(std::string_view("hello\n")));
    ASSERT_TRUE(printer->endDocument().ok());
    const int jobId = printer->lastJobId();
    ASSERT_GT(jobId, 0);
    // Waits until the job is under way, so that the cancellation below meets a running job and not
    // a queued one.
    EXPECT_TRUE(waitUntil([&] { return queues.jobProgress(jobId) == JobProgress::Processing; }))
        << cups.errorLog();

    // The final 0 cancels without purging, which leaves the job's record in the scheduler so that
    // its state can still be asked.
    ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, "Counter", jobId, 0), IPP_STATUS_OK) << cupsLastErrorString();
    EXPECT_TRUE(waitUntil([&] { return queues.jobProgress(jobId) == JobProgress::Cancelled; }));
}

} // namespace
} // namespace kovra
