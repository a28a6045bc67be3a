// Print task documents through the real channels: a private CUPS scheduler
// with raw queues, and TCP links, to fake ESC/POS printers on loopback; and
// the retry worker printing a queued document once its printer is there.
#include "platform/cups/CupsSpooler.h"
#include "platform/network/PosixTcpNetwork.h"
#include "till/network-printers/NetworkTaskLinks.h"
#include "till/network-printers/PrinterLinkTable.h"
#include "till/print-tasks/PrintTaskService.h"
#include "till/printer/DeviceLock.h"

#include "tests/fixtures/FakePrinter.h"
#include "tests/fixtures/Hex.h"
#include "tests/fixtures/PrivateCups.h"
#include "tests/fixtures/TestPaths.h"
#include "tests/fixtures/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace kovra {
namespace {

using namespace std::chrono_literals;
using test::hex;
using test::waitFor;

constexpr char receiptAddress[] = "127.0.0.61";
constexpr char kitchenAddress[] = "127.0.0.62";
constexpr char lateAddress[] = "127.0.0.63";
constexpr char lateQueueAddress[] = "127.0.0.64";
// Short for the tests; the till waits 10 seconds between passes.
constexpr std::chrono::milliseconds retryInterval{200};

std::string socketUri(const std::string& address) {
    return "socket://" + address + ":9100";
}

// The real task links, counting the connection attempts so that a test can
// wait for retry passes.
class CountingTaskLinks final : public TaskLinkOutput {
public:
    explicit CountingTaskLinks(TaskLinkOutput& links) : m_links(links) {}
    PrintTaskStatus::Code openTaskLink(const std::string& address) override {
        ++attempts;
        return m_links.openTaskLink(address);
    }
    PrintTaskStatus::Code sendOnTaskLink(const std::string& address, std::string_view bytes) override {
        return m_links.sendOnTaskLink(address, bytes);
    }
    void closeTaskLinks() override { m_links.closeTaskLinks(); }
    std::optional<PrinterCondition> afterTicket(const std::string& address) override {
        return m_links.afterTicket(address);
    }
    // A printer that was away is asked between passes whether it is back.
    PrinterCondition probe(const std::string& address) override {
        ++attempts;
        return m_links.probe(address);
    }

    std::atomic<int> attempts{0};

private:
    TaskLinkOutput& m_links;
};

class PrintTaskPrintingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        cups = std::make_unique<test::PrivateCups>();
        if (cups->running())
            queuesMade = cups->addRawQueue("Receipt", socketUri(receiptAddress));
    }
    static void TearDownTestSuite() { cups.reset(); }

    PrintTaskPrintingTest() {
        // The command set of the tills' 58 mm printers, as far as these documents use it.
        profiles.write("58T.ini",
                       "[roll]\ncmd=27,74,0\n[cut]\ncmd=29,86,0\n[zoom]\ncmd=29,33,0\np1=16\np2=1\n"
                       "[align]\ncmd=27,97,0\n[cashdraw]\ncmd=27,112,0,0,0\n");
        profiles.write("8007M.ini", "[zoom]\ncmd=29,33,0\np1=16\np2=1\n[cut]\ncmd=29,86,66\n");
        printers.reloadKitchenProfile();
    }

    void SetUp() override {
        ASSERT_TRUE(cups->running()) << cups->lastError();
        ASSERT_TRUE(queuesMade) << cups->lastError();
        ASSERT_TRUE(receipt.listening()) << receipt.lastError();
        ASSERT_TRUE(kitchen.listening()) << kitchen.lastError();
    }
    void TearDown() override {
        service.stopRetryWorker();
        EXPECT_TRUE(cups->waitUntilIdle()) << cups->errorLog();
    }

    static inline std::unique_ptr<test::PrivateCups> cups;
    static inline bool queuesMade = false;

    test::FakePrinter receipt{receiptAddress};
    test::FakePrinter kitchen{kitchenAddress};
    test::TemporaryDirectory profiles;
    CupsSpooler spooler;
    PrinterRegistry printers{ProfileDirectory(profiles.path())};
    PrinterLinkTable linkTable{PosixTcpNetwork::shared()};
    NetworkTaskLinks networkLinks{linkTable, PosixTcpNetwork::shared()};
    CountingTaskLinks links{networkLinks};
    DeviceLock deviceLock;
    test::TemporaryDirectory journalFolder;
    PrintTaskService service{printers,
                             spooler,
                             links,
                             deviceLock,
                             PrintJournal::Settings{.path = journalFolder.path() + "/print-journal.db"},
                             PrintTaskTiming{retryInterval, retryInterval}};
};

TEST_F(PrintTaskPrintingTest, ASpoolerDocumentReachesThePrinterByteForByte) {
    service.runPrintTask(
        R"([{"printerName":"Receipt","ipaddress":"","printerType":2,"printerModel":"","printerWidth":16,
              "contents":[{"type":0,"content":"桌1","remark":3},
                          {"type":0,"content":"合计\n","remark":4,"paraLen":1,"para":[2]},
                          {"type":1,"content":"","remark":0,"paraLen":1,"para":[12]},
                          {"type":1,"content":"","remark":2,"paraLen":3,"para":[0,25,250]},
                          {"type":1,"content":"","remark":1}]}])");
    std::string rightAligned = "1D 21 00"; // normal size, then "合计" right-aligned on 16 columns
    for (int i = 0; i < 12; ++i)
        rightAligned += " 20";
    const std::string bytes = "1B 40 "
                              "1D 21 11 D7 C0 31 " + // double size, "桌1"
                              rightAligned +
                              " BA CF BC C6 0A "
                              "1B 4A 46 1B 4A 0E " // feed 12: a step of 70 dots, then 2 x 7
                              "1B 70 00 19 FA "    // drawer
                              "1D 56 00";          // cut
    ASSERT_TRUE(receipt.waitForBytes(bytes.size() / 3 + 1)) << receipt.allBytes().size();
    EXPECT_EQ(hex(receipt.allBytes()), bytes);
    EXPECT_FALSE(printers.findOrCreateSession("Receipt").isOpen());
    EXPECT_EQ(printers.findOrCreateSession("Receipt").model, "58T");
    EXPECT_EQ(service.waitingTasks().size(), 0u);
}

TEST_F(PrintTaskPrintingTest, NetworkTasksForOneAddressShareOneConnection) {
    service.runPrintTask(
        R"([{"printerName":"ignored","ipaddress":"127.0.0.62","printerType":3,"printerModel":"",
              "contents":[{"type":0,"content":"AB","remark":3}]},
             {"printerName":"ignored","ipaddress":"127.0.0.62","printerType":3,"printerModel":"",
              "contents":[{"type":1,"content":"","remark":1}]}])");
    const std::string bytes = "1B 40 1D 21 11 41 42 "       // the kitchen profile's zoom
                              "10 04 01 10 04 02 10 04 04 " // how are you? (no answer: not asked again)
                              "1B 40 1D 56 42";             // and its cut
    ASSERT_TRUE(kitchen.waitForBytes(12));
    ASSERT_TRUE(kitchen.waitUntilAllClosed());
    EXPECT_EQ(kitchen.connectionCount(), 1u);
    EXPECT_EQ(hex(kitchen.allBytes()), bytes);
    EXPECT_EQ(linkTable.openLinkCount(), 0u);
}

TEST_F(PrintTaskPrintingTest, ADocumentForAMissingQueuePrintsOnceAfterTheQueueAppears) {
    test::FakePrinter late{lateQueueAddress};
    ASSERT_TRUE(late.listening()) << late.lastError();
    testing::internal::CaptureStderr();
    service.runPrintTask(R"({"printerName":"LateQueue","ipaddress":"","printerType":2,"printerModel":"",)"
                         R"("contents":[{"type":0,"content":"晚","remark":8}]})");
    ASSERT_EQ(service.waitingTasks().size(), 1u);
    service.startRetryWorker();
    std::this_thread::sleep_for(3 * retryInterval); // passes without the queue
    EXPECT_EQ(service.waitingTasks().size(), 1u);
    ASSERT_TRUE(cups->addRawQueue("LateQueue", socketUri(lateQueueAddress)));

    ASSERT_TRUE(late.waitForBytes(4));
    std::this_thread::sleep_for(3 * retryInterval); // passes with nothing left to do
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(hex(late.allBytes()), "1B 40 CD ED");
    EXPECT_EQ(late.connectionCount(), 1u);
    EXPECT_EQ(service.waitingTasks().size(), 0u);
}

TEST_F(PrintTaskPrintingTest, ANetworkPrinterThatComesBackAfterSeveralPassesPrintsOnce) {
    ASSERT_TRUE(test::FakePrinter::portFree(lateAddress));
    testing::internal::CaptureStderr();
    service.runPrintTask(R"({"printerName":"","ipaddress":"127.0.0.63","printerType":3,"printerModel":"",)"
                         R"("contents":[{"type":0,"content":"AB","remark":8}]})");
    service.startRetryWorker();
    ASSERT_TRUE(waitFor([&] { return links.attempts >= 4; })); // the first try and three passes
    EXPECT_EQ(service.waitingTasks().size(), 1u);

    test::FakePrinter late{lateAddress};
    ASSERT_TRUE(late.listening()) << late.lastError();
    ASSERT_TRUE(late.waitForBytes(4));
    ASSERT_TRUE(waitFor([&] { return service.waitingTasks().size() == 0; }));
    const int attemptsWhenPrinted = links.attempts;
    std::this_thread::sleep_for(3 * retryInterval);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(links.attempts, attemptsWhenPrinted); // nothing more to retry
    // Asked whether it is back, then the ticket once, then asked how it is.
    EXPECT_EQ(hex(late.allBytes()), "10 04 01 10 04 02 10 04 04 1B 40 41 42 10 04 01 10 04 02 10 04 04");
    // Bytes once: the ticket printed once (the questions whether it was back
    // connected too).
}

} // namespace
} // namespace kovra
