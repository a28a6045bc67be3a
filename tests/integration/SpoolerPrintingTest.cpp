// The direct printer operations through a real CUPS scheduler (private, on its
// own port) to fake ESC/POS printers on loopback: what the page's calls put
// on the wire, and what the user sees when the spooler refuses.
#include "platform/cups/CupsSpooler.h"
#include "till/printer/LocalPrinterOperations.h"
#include "till/raster/Bitmap.h"
#include "till/raster/LogoPrinter.h"
#include "till/raster/RasterImage.h"

#include "tests/fixtures/FakePrinter.h"
#include "tests/fixtures/Hex.h"
#include "tests/fixtures/PrivateCups.h"
#include "tests/fixtures/RecordingMessageBox.h"
#include "tests/fixtures/TestImages.h"

#include <FreeImage.h>
#include <cups/cups.h>
#include <cups/ipp.h>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace kovra {
namespace {

using test::hex;

constexpr char counterAddress[] = "127.0.0.41";
constexpr char kitchenAddress[] = "127.0.0.42";

std::string socketUri(const std::string& address) {
    return "socket://" + address + ":9100";
}

// The scheduler and its queues are shared by the whole suite, while the fake printers, the
// sessions and the message box are new for each test. Job counts and job ids therefore carry over
// from earlier tests and have to be compared with a value taken beforehand.
class SpoolerPrintingTest : public ::testing::Test {
protected:
    // A failure is only remembered here; SetUp() then reports it in each test with the scheduler's
    // last error.
    static void SetUpTestSuite() {
        cups = std::make_unique<test::PrivateCups>();
        if (!cups->running())
            return;
        // The chain stops at the first step that fails, so lastError() speaks of that step.
        // "Closed" leads to the Counter printer's address and differs only in rejecting jobs, so a
        // refusal cannot be blamed on an unreachable device.
        queuesMade = cups->addRawQueue("Counter", socketUri(counterAddress)) &&
                     cups->addRawQueue("Kitchen", socketUri(kitchenAddress)) &&
                     cups->addRawQueue("Closed", socketUri(counterAddress)) && cups->rejectJobs("Closed");
    }
    static void TearDownTestSuite() { cups.reset(); }

    void SetUp() override {
        ASSERT_TRUE(cups->running()) << cups->lastError();
        ASSERT_TRUE(queuesMade) << cups->lastError();
        ASSERT_TRUE(counter.listening()) << counter.lastError();
        ASSERT_TRUE(kitchen.listening()) << kitchen.lastError();
    }
    void TearDown() override {
        // Closing comes first because it ends documents still in progress; the scheduler can then
        // become idle. Without the wait, a late job could print into the next test's fake printer,
        // which listens on the same address.
        printers.closeAllPrinters();
        EXPECT_TRUE(cups->waitUntilIdle()) << cups->errorLog();
    }

    static inline std::unique_ptr<test::PrivateCups> cups;
    static inline bool queuesMade = false;

    test::FakePrinter counter{counterAddress};
    test::FakePrinter kitchen{kitchenAddress};
    CupsSpooler spooler;
    test::RecordingMessageBox messageBox;
    DrawerPulse drawerPulse;
    PrinterRegistry printers{ProfileDirectory(KOVRA_SOURCE_DIR "/till/resources/dev")};
    // Built from the members above, so it must stay declared after them: members are constructed
    // in order of declaration and destroyed in reverse.
    LocalPrinterOperations operations{printers, spooler, messageBox, drawerPulse};
};

TEST_F(SpoolerPrintingTest, ATicketReachesThePrinterByteForByte) {
    ASSERT_TRUE(operations.openPrinter("Counter", "58T"));
    ASSERT_TRUE(operations.startDocument("Counter"));
    EXPECT_TRUE(operations.printText("Counter", "AB", "zoomIn"));
    // An empty tag line is not empty on the wire: a 00 byte goes before its line end.
    EXPECT_TRUE(operations.printTagLine("Counter", ""));
    EXPECT_TRUE(operations.printTagLine("Counter", "桌1"));
    EXPECT_TRUE(operations.printText("Counter", "", std::nullopt)); // a write of no bytes
    EXPECT_TRUE(operations.rollPaper("Counter", 3));
    // Without parameters the pulse is 01 32 32, that is 1, 50, 50. The next call's 0, 25, 250 come
    // out as 00 19 FA.
    EXPECT_TRUE(operations.openCashDrawer("Counter", std::nullopt));
    EXPECT_TRUE(operations.openCashDrawer("Counter", LocalPrinterOperations::DrawerParameters{0, 25, 250}));
    EXPECT_TRUE(operations.cutPaper("Counter", true));
    // The bytes equal those of the cut before, although the argument is now false: the alternative
    // cut, once chosen, remains in force.
    EXPECT_TRUE(operations.cutPaper("Counter", false));
    EXPECT_TRUE(operations.endDocument("Counter"));
    EXPECT_FALSE(printers.findOrCreateSession("Counter").isOpen());

    const std::string expected = "1D 21 11 41 42 1D 21 00 "       // zoomIn, "AB", normal size
                                 "00 0D 0A D7 C0 31 0D 0A "       // empty tag line, "桌1" in GBK
                                 "1D 21 00 "                      // empty text, normal size
                                 "1B 4A 15 "                      // 3 lines x 7 dots
                                 "1B 70 01 32 32 1B 70 00 19 FA " // drawer as it starts, then as set
                                 "1D 56 01 1D 56 01";             // alternative cut, and it stays
    // Each byte takes two digits and a space, except the last, which has no space: "41 42" has 5
    // characters, and (5 + 1) / 3 gives 2 bytes.
    ASSERT_TRUE(counter.waitForBytes((expected.size() + 1) / 3)) << cups->errorLog();
    // Waiting for the job to finish lets surplus bytes arrive too, so the exact comparison below
    // would catch them.
    ASSERT_TRUE(cups->waitUntilIdle());
    EXPECT_EQ(hex(counter.allBytes()), expected);
    EXPECT_EQ(counter.connectionCount(), 1u) << "one document, one job";
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(SpoolerPrintingTest, AMissingQueueCannotBeOpened) {
    EXPECT_FALSE(operations.openPrinter("NoSuchQueue"));
    EXPECT_FALSE(operations.startDocument("NoSuchQueue"));
    // Two calls failed, yet exactly one message is expected, so the user is not told twice.
    EXPECT_EQ(messageBox.shown,
              (std::vector<test::RecordingMessageBox::Shown>{{"NoSuchQueue", "开启打印机失败！"}}));
    EXPECT_FALSE(printers.findOrCreateSession("NoSuchQueue").isOpen());
    EXPECT_FALSE(operations.openPrinter("")) << "an empty name is no printer, not the default one";
}

TEST_F(SpoolerPrintingTest, AQueueThatRejectsJobsFailsTheDocumentStart) {
    // The scheduler outlives the single test, so the count is compared with its value before and
    // not with zero.
    const int jobsBefore = cups->jobCount();
    // A queue that rejects jobs still opens; the refusal comes only when a document starts and a
    // job has to be created.
    ASSERT_TRUE(operations.openPrinter("Closed"));
    EXPECT_FALSE(operations.startDocument("Closed"));
    EXPECT_EQ(messageBox.shown,
              (std::vector<test::RecordingMessageBox::Shown>{
                  {"StartDocPrinter", std::to_string(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)}}));
    EXPECT_FALSE(printers.findOrCreateSession("Closed").isOpen());
    EXPECT_FALSE(operations.printText("Closed", "x", std::nullopt)) << "closed after the failure";
    EXPECT_EQ(cups->jobCount(), jobsBefore) << "no job was left behind";
}

TEST_F(SpoolerPrintingTest, WritesOutsideADocumentAreDroppedQuietly) {
    ASSERT_TRUE(operations.openPrinter("Counter"));
    // The call answers true although its text reaches no job: a page that prints too early sees no
    // error, and only what follows startDocument() arrives.
    EXPECT_TRUE(operations.printText("Counter", "lost", std::nullopt));
    ASSERT_TRUE(operations.startDocument("Counter"));
    EXPECT_TRUE(operations.printTagLine("Counter", "kept"));
    ASSERT_TRUE(operations.endDocument("Counter"));
    ASSERT_TRUE(counter.waitForBytes(6));
    ASSERT_TRUE(cups->waitUntilIdle());
    EXPECT_EQ(counter.allBytes(), "kept\r\n");
}

TEST_F(SpoolerPrintingTest, TwoPrintersPrintAtOnceEachOnItsOwnConnection) {
    // There is no openPrinter() call here, so starting a document has to open the printer by
    // itself.
    ASSERT_TRUE(operations.startDocument("Counter"));
    ASSERT_TRUE(operations.startDocument("Kitchen"));
    // The lines alternate between the printers, so a connection or job shared by both would mix C
    // and K in the received bytes.
    for (int line = 0; line < 3; ++line) {
        operations.printTagLine("Counter", "C");
        operations.printTagLine("Kitchen", "K");
    }
    // The documents end in the reverse of a queue's order, last started first, so neither may
    // depend on the other being finished.
    EXPECT_TRUE(operations.endDocument("Kitchen"));
    EXPECT_TRUE(operations.endDocument("Counter"));
    ASSERT_TRUE(counter.waitForBytes(9));
    ASSERT_TRUE(kitchen.waitForBytes(9));
    ASSERT_TRUE(cups->waitUntilIdle());
    EXPECT_EQ(counter.allBytes(), "C\r\nC\r\nC\r\n");
    EXPECT_EQ(kitchen.allBytes(), "K\r\nK\r\nK\r\n");
}

// Closing without ending the task (a page going away) still prints what the
// page had written, as the Windows spooler does when a printer is closed.
TEST_F(SpoolerPrintingTest, ClosingWithADocumentInProgressPrintsIt) {
    ASSERT_TRUE(operations.startDocument("Counter"));
    operations.printTagLine("Counter", "half");
    // TearDown() calls this again, so closing must also work when nothing is open any more.
    printers.closeAllPrinters();
    ASSERT_TRUE(counter.waitForBytes(6));
    ASSERT_TRUE(cups->waitUntilIdle());
    EXPECT_EQ(counter.allBytes(), "half\r\n");
}

TEST_F(SpoolerPrintingTest, StartingASecondDocumentBeforeTheEndFailsAndClosesThePrinter) {
    ASSERT_TRUE(operations.startDocument("Counter"));
    operations.printTagLine("Counter", "first");
    // The refused start closes the printer, and that closing ends the first document, so its 7
    // bytes, "first" and a line end, are still printed.
    EXPECT_FALSE(operations.startDocument("Counter"));
    EXPECT_EQ(messageBox.shown, (std::vector<test::RecordingMessageBox::Shown>{
                                    {"StartDocPrinter", std::to_string(IPP_STATUS_ERROR_NOT_POSSIBLE)}}));
    EXPECT_FALSE(printers.findOrCreateSession("Counter").isOpen());
    ASSERT_TRUE(counter.waitForBytes(7));
    ASSERT_TRUE(cups->waitUntilIdle());
    EXPECT_EQ(counter.allBytes(), "first\r\n");
}

// A task that received no byte is dropped rather than sent as an empty
// document, which the scheduler would fail ("No file in print request").
std::vector<ipp_jstate_t> jobStatesAfter(int jobId) {
    cups_job_t* jobs = nullptr;
    // Cancelled jobs count as completed, so asking only for active ones would miss them. The 0
    // asks for the jobs of all users. On an error the count is -1: the loop is skipped and the
    // list stays empty.
    const int jobCount = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Counter", 0, CUPS_WHICHJOBS_ALL);
    std::vector<ipp_jstate_t> states;
    for (int i = 0; i < jobCount; ++i) {
        // The scheduler numbers its jobs upwards, so a higher id means a job created after the
        // marker.
        if (jobs[i].id > jobId)
            states.push_back(jobs[i].state);
    }
    cupsFreeJobs(jobCount, jobs);
    return states;
}

int lastJobId() {
    cups_job_t* jobs = nullptr;
    const int jobCount = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Counter", 0, CUPS_WHICHJOBS_ALL);
    // Job ids start at 1, so 0 for a queue without jobs lets jobStatesAfter() take in whatever
    // comes later.
    int last = 0;
    for (int i = 0; i < jobCount; ++i)
        last = std::max(last, jobs[i].id);
    cupsFreeJobs(jobCount, jobs);
    return last;
}

TEST_F(SpoolerPrintingTest, AnEmptyTaskLeavesNoFailedJobAndThePrinterPrintsOn) {
    const int jobsBefore = lastJobId();
    ASSERT_TRUE(operations.openPrinter("Counter", "58T"));
    ASSERT_TRUE(operations.startDocument("Counter"));
    EXPECT_FALSE(operations.endDocument("Counter")) << "nothing was printed";
    ASSERT_TRUE(operations.startDocument("Counter"));
    printers.closeAllPrinters(); // an empty task closed without its end
    // The states are read only once the scheduler is idle, when they no longer change.
    ASSERT_TRUE(cups->waitUntilIdle());

    // Two entries, one per empty task: both jobs were created and then cancelled, and neither was
    // aborted as a failed print.
    EXPECT_EQ(jobStatesAfter(jobsBefore),
              (std::vector<ipp_jstate_t>{IPP_JSTATE_CANCELED, IPP_JSTATE_CANCELED}));

    ASSERT_TRUE(operations.startDocument("Counter"));
    EXPECT_TRUE(operations.printTagLine("Counter", "next"));
    EXPECT_TRUE(operations.endDocument("Counter"));
    ASSERT_TRUE(counter.waitForBytes(6)) << cups->errorLog();
    ASSERT_TRUE(cups->waitUntilIdle());
    EXPECT_EQ(counter.allBytes(), "next\r\n");
    EXPECT_TRUE(messageBox.shown.empty());
}

// A 16-bit grey PNG (as image editors save a grey ramp) prints the dots of
// its 8-bit version: it used to vanish because the dither refused it.
TEST_F(SpoolerPrintingTest, ASixteenBitGreyLogoPrintsAsItsEightBitVersion) {
    constexpr unsigned width = 576;
    constexpr unsigned height = 200;
    // A black disc of radius 50 in the middle of a vertical ramp from 255 in the top row to 0 in
    // the bottom one. Row 100 outside the disc gives 255 - 100 * 255 / 199 = 127. The ramp's
    // middle greys make the result depend on the dither, where plain black and white would not.
    const auto level = [](unsigned column, unsigned row) {
        const int dx = static_cast<int>(column) - 288;
        const int dy = static_cast<int>(row) - 100;
        if (dx * dx + dy * dy <= 50 * 50)
            return static_cast<unsigned char>(0);
        return static_cast<unsigned char>(255 - row * 255 / (height - 1));
    };
    FIBITMAP* sixteenBit = FreeImage_AllocateT(FIT_UINT16, width, height);
    for (unsigned row = 0; row < height; ++row) {
        auto* line =
            reinterpret_cast<WORD*>(FreeImage_GetScanLine(sixteenBit, static_cast<int>(height - 1 - row)));
        // Multiplying by 257 spreads 8 bits over 16 without loss: 255 becomes 65535, and 127
        // becomes 32639, or 7F7F, whose high byte is again 127.
        for (unsigned column = 0; column < width; ++column)
            line[column] = static_cast<WORD>(level(column, row) * 257);
    }
    const std::string logo = test::TestImages::base64(sixteenBit);

    // Built on the same registry as the operations, so the logo goes into the document they
    // started.
    LogoPrinter logos(printers);
    ASSERT_TRUE(operations.openPrinter("Counter", "58T"));
    ASSERT_TRUE(operations.startDocument("Counter"));
    EXPECT_TRUE(logos.printLogo("Counter", logo));
    EXPECT_TRUE(operations.endDocument("Counter"));

    // The reference comes from the same encoder, fed with the 8-bit picture, so the test shows
    // that both depths print alike and not that the encoding itself is right. It needs the profile
    // of the Counter session, as the logo did.
    const std::string expected = RasterImage::encodeRaster(
        printers.findOrCreateSession("Counter").profile,
        Bitmap::decodeBase64Image(test::TestImages::base64(test::TestImages::grey(width, height, level)))
            .toOneBit());
    // A row of 576 dots takes 72 bytes, and 200 rows need 9 bands of 24, the last one filled up: 2
    // + 9 * (8 + 1728 + 3) = 15653 bytes. The fixed size also keeps the comparison from passing on
    // two empty results.
    ASSERT_EQ(expected.size(), 2 + 9 * (8 + 72 * 24 + 3));
    ASSERT_TRUE(counter.waitForBytes(expected.size())) << cups->errorLog();
    ASSERT_TRUE(cups->waitUntilIdle());
    EXPECT_EQ(counter.allBytes(), expected);
}

// The till opens its printers at start-up and prints much later: the
// scheduler has long closed the idle connection by then.
TEST(SpoolerIdleTest, APrinterOpenedLongBeforePrintingStillPrints) {
    // The scheduler drops idle connections after one second, and the three seconds of sleep below
    // go well past that. The printer must be opened before the sleep, or there would be no old
    // connection to lose.
    test::PrivateCups cups("Timeout 1\n");
    ASSERT_TRUE(cups.running()) << cups.lastError();
    ASSERT_TRUE(cups.addRawQueue("Idle", socketUri(counterAddress))) << cups.lastError();
    test::FakePrinter printer(counterAddress);
    ASSERT_TRUE(printer.listening());
    CupsSpooler spooler;
    test::RecordingMessageBox messageBox;
    DrawerPulse drawerPulse;
    PrinterRegistry printers{ProfileDirectory(KOVRA_SOURCE_DIR "/till/resources/dev")};
    LocalPrinterOperations operations{printers, spooler, messageBox, drawerPulse};

    ASSERT_TRUE(operations.openPrinter("Idle"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(operations.startDocument("Idle"));
    EXPECT_TRUE(operations.printTagLine("Idle", "late"));
    EXPECT_TRUE(operations.endDocument("Idle"));
    EXPECT_TRUE(messageBox.shown.empty());
    ASSERT_TRUE(printer.waitForBytes(6)) << cups.errorLog();
    EXPECT_EQ(printer.allBytes(), "late\r\n");
}

} // namespace
} // namespace kovra
