/*
 * Runs whole documents through PrintTaskRunner and checks the bytes sent, the channels opened and
 * closed, and the tickets left waiting. In these tests a task of printerType 2 goes to the spooler
 * through its session in PrinterRegistry and one of type 3 goes to a network link by address; a
 * task whose channel does not open stays in the journal as compact JSON. TaskOutput does the
 * sending, here over recording doubles. The fixture's registry, links and journal are shared by
 * the calls within one test, so a later call sees the sessions and tickets an earlier one left.
 */
#include "till/print-tasks/PrintTaskRunner.h"
#include "till/print-tasks/TaskOutput.h"

#include "tests/fixtures/Hex.h"
#include "tests/fixtures/MemoryPrintJournal.h"
#include "tests/fixtures/RecordingSpooler.h"
#include "tests/fixtures/RecordingTaskLinks.h"
#include "tests/fixtures/TestPaths.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::hex;
using Calls = std::vector<std::string>;

// The arguments are pasted in unescaped, and `items` is the raw body of the JSON array, so several
// items need their own commas.
std::string spoolerTask(std::string_view name, std::string_view model, std::string_view items) {
    return "{\"printerName\":\"" + std::string(name) +
           "\",\"ipaddress\":\"\",\"printerType\":2,\"printerModel\":\"" + std::string(model) +
           "\",\"printerWidth\":32,\"contents\":[" + std::string(items) + "]}";
}

// The name is Counter whatever the address, which lets a test show that a network task follows its
// address and not the session or profile of that name.
std::string networkTask(std::string_view address, std::string_view items) {
    return "{\"printerName\":\"Counter\",\"ipaddress\":\"" + std::string(address) +
           "\",\"printerType\":3,\"printerModel\":\"\",\"printerWidth\":32,\"contents\":[" +
           std::string(items) + "]}";
}

// With remark 3 the zoom command goes out ahead of the text, its last byte taken from the
// profile's zoomBoth.
constexpr std::string_view doubleAB = R"({"type":0,"content":"AB","remark":3})";

class PrintTaskRunnerTest : public testing::Test {
protected:
    PrintTaskRunnerTest() {
        // 29,33,0 is 1D 21 00, and p1 and p2 together give the last byte: 16 and 1 make 0x11. For
        // 8007M, 27,33,0 is 1B 21 00, and 48 and 0 make 0x30. The bytes sent therefore tell which
        // profile was used.
        profiles.write("58T.ini", "[zoom]\ncmd=29,33,0\np1=16\np2=1\n");
        profiles.write("8007M.ini", "[zoom]\ncmd=27,33,0\np1=48\np2=0\n");
        // The members are built before this body runs, when the directory was still empty, so the
        // kitchen profile has to be loaded after the files are written.
        printers.reloadKitchenProfile();
    }

    std::string writesTo(const std::string& printer) const { return hex(spooler.writes(printer)); }

    // Declaration order matters: the directory must exist before the registry takes its path, and
    // `output` and `runner` must follow the objects handed to them.
    test::TemporaryDirectory profiles;
    test::RecordingSpooler spooler; // outlives the printers it opened
    PrinterRegistry printers{ProfileDirectory(profiles.path())};
    test::RecordingTaskLinks links;
    TaskOutput output{printers, spooler, links};
    test::MemoryPrintJournal queue;
    PrintTaskRunner runner{output, queue.journal, queue.health};
};

// The exact text "[]" is dropped before the links are touched. "[ ]" holds no task either, but it
// runs as a document, and a document closes the links at its end.
TEST_F(PrintTaskRunnerTest, AnEmptyArrayTextDoesNothingButWithSpacesItClosesTheLinks) {
    runner.runPrintTask("[]");
    EXPECT_EQ(links.closes(), 0);
    runner.runPrintTask("[ ]");
    EXPECT_EQ(links.closes(), 1);
    EXPECT_TRUE(spooler.events.empty());
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(PrintTaskRunnerTest, ASpoolerTaskOpensItsPrinterWithTheDefaultModelAndClosesIt) {
    runner.runPrintTask(spoolerTask("Counter", "", doubleAB));
    EXPECT_EQ(spooler.calls("Counter"),
              (Calls{"open", "startDocument", "startPage", "write", "endPage", "endDocument", "close"}));
    // Event 0 is the open and event 1 is startDocument, whose bytes are the title given to the
    // spooler.
    EXPECT_EQ(hex(spooler.events.at(1).bytes), hex(std::string_view("My Document")));
    EXPECT_EQ(writesTo("Counter"), "[1B 40 1D 21 11 41 42]"); // the zoom command of 58T
    // The session stays in the registry after the task: closed, but with the model that the empty
    // printerModel fell back to.
    PrinterSession& session = printers.findOrCreateSession("Counter");
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(session.model, "58T");
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(PrintTaskRunnerTest, APrinterThePageOpenedKeepsItsProfileAndIsClosedAfterTheTask) {
    PrinterSession& session = printers.findOrCreateSession("Counter");
    ASSERT_TRUE(session.open(spooler, "Counter"));
    // These values differ from 58T.ini on purpose: had the task loaded the file for its model, the
    // last zoom byte would be 11 and not 22.
    session.profile.zoom = {0x1D, 0x21, 0x00};
    session.profile.zoomBoth = 0x22;
    runner.runPrintTask(spoolerTask("Counter", "58T", doubleAB));
    // The one open is the page's own. The task uses the session as it finds it but closes it all
    // the same.
    EXPECT_EQ(spooler.calls("Counter"),
              (Calls{"open", "startDocument", "startPage", "write", "endPage", "endDocument", "close"}));
    EXPECT_EQ(writesTo("Counter"), "[1B 40 1D 21 22 41 42]");
    EXPECT_FALSE(session.isOpen());
}

TEST_F(PrintTaskRunnerTest, ATaskWhoseChannelDoesNotOpenIsQueuedOncePerAttempt) {
    struct Case {
        const char* failure; // the spooler call that fails
        Calls calls;
    };
    // Only what succeeded is undone: a failed startPage is followed by endDocument and close but
    // not by endPage, a failed startDocument by close alone.
    const Case cases[] = {
        {"open", {"open"}},
        {"startDocument", {"open", "startDocument", "close"}},
        {"startPage", {"open", "startDocument", "startPage", "endDocument", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        test::RecordingSpooler failing;
        if (std::string(c.failure) == "open")
            failing.missing.insert("Gone");
        else
            failing.failures[c.failure] = 1030;
        // `failing` ends with this round while the registry and its session for Gone live on, so
        // the session must be closed by then.
        TaskOutput failingOutput{printers, failing, links};
        test::MemoryPrintJournal failedTasks;
        PrintTaskRunner failingRunner{failingOutput, failedTasks.journal, failedTasks.health};
        const std::string document = spoolerTask("Gone", "", doubleAB);

        testing::internal::CaptureStderr();
        failingRunner.runPrintTask(document);
        // Now two tickets wait for Gone, but the call makes one attempt: the first failure ends
        // the printer's turn and the other ticket is not tried.
        failingRunner.runPrintTask(document);
        const std::string diagnostics = testing::internal::GetCapturedStderr();

        Calls twice = c.calls;
        twice.insert(twice.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(failing.calls("Gone"), twice);
        EXPECT_FALSE(printers.findOrCreateSession("Gone").isOpen());
        // Equal documents are kept as two tickets; merging them would lose a print.
        EXPECT_EQ(failedTasks.tasks(),
                  std::vector<std::string>(2, R"({"printerName":"Gone","ipaddress":"","printerType":2,)"
                                              R"("printerModel":"","printerWidth":32,"contents":[)"
                                              R"({"type":0,"content":"AB","remark":3}]})"));
        EXPECT_NE(diagnostics.find("print-task: printer Gone not reached"), std::string::npos) << diagnostics;
    }
}

TEST_F(PrintTaskRunnerTest, NetworkTasksPrintWithTheKitchenProfileOnOneLinkPerDocument) {
    // The failing address sits between two tasks for a working one: both of those must still
    // print, and only the failed task stays queued.
    links.setUnreachable("127.0.0.9", true);
    runner.runPrintTask("[" + networkTask("127.0.0.5", doubleAB) + "," + networkTask("127.0.0.9", doubleAB) +
                        "," + networkTask("127.0.0.5", R"({"type":1,"content":"","remark":3})") + "]");
    // Each printer's tickets in order, one printer after the other.
    EXPECT_EQ(links.opens(), (std::vector<std::string>{"127.0.0.5", "127.0.0.5", "127.0.0.9"}));
    const auto sends = links.sends();
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].address, "127.0.0.5");
    EXPECT_EQ(hex(sends[0].bytes), "1B 40 1B 21 30 41 42"); // 8007M's zoom, not Counter's
    EXPECT_EQ(hex(sends[1].bytes), "1B 40 00 00 00 00 00"); // 8007M defines no beep
    // Three opens for two addresses, but one close, at the end of the document.
    EXPECT_EQ(links.closes(), 1);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_NE(queue.tasks()[0].find("127.0.0.9"), std::string::npos);
    EXPECT_TRUE(spooler.events.empty());
}

TEST_F(PrintTaskRunnerTest, OtherPrinterTypesSendNothingButCloseThePrinterOfTheirName) {
    PrinterSession& session = printers.findOrCreateSession("Counter");
    ASSERT_TRUE(session.open(spooler, "Counter"));
    runner.runPrintTask(
        R"({"printerName":"Counter","ipaddress":"127.0.0.5","printerType":1,"printerModel":"",)"
        R"("contents":[{"type":0,"content":"AB","remark":3}]})");
    // The open is the page's. The task starts nothing, yet the end calls and the close still reach
    // the session of its name, and no ticket is kept.
    EXPECT_EQ(spooler.calls("Counter"), (Calls{"open", "endPage", "endDocument", "close"}));
    EXPECT_TRUE(links.opens().empty());
    EXPECT_TRUE(links.sends().empty());
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(PrintTaskRunnerTest, AQueuedTaskRunsAgainFromItsBytesWithoutASecondConversion) {
    spooler.missing.insert("乗");
    testing::internal::CaptureStderr();
    runner.runPrintTask(spoolerTask("乗", "", R"({"type":0,"content":"中乗文","remark":8})"));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(queue.size(), 1u);

    spooler.missing.clear();
    // sendWaitingTickets takes the document lock as an argument, so the caller must own it first.
    const auto lock = runner.tryLockDocuments();
    ASSERT_TRUE(lock.owns_lock());
    // The printer is addressed by its UTF-8 name, while the ticket holds GBK: 中乗文 is D6 D0 81 5C
    // CE C4. Converting the ticket again would read those bytes as UTF-8 and spoil them.
    runner.sendWaitingTickets("\xE4\xB9\x97", lock);
    EXPECT_EQ(writesTo("\xE4\xB9\x97"), "[1B 40 D6 D0 81 5C CE C4]");
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(PrintTaskRunnerTest, MalformedTaskObjectsAreSkippedAndTheRestPrints) {
    testing::internal::CaptureStderr();
    runner.runPrintTask("[{\"printerName\":\"Bad\"}," + spoolerTask("Counter", "", doubleAB) + "]");
    runner.runPrintTask("{not json");
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(writesTo("Counter"), "[1B 40 1D 21 11 41 42]");
    EXPECT_TRUE(spooler.calls("Bad").empty());
    // One line is for Bad, which lacks its other members, and one for the text that is not JSON.
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 2) << diagnostics;
    // Text that cannot be read still counts as a document and closes the links, unlike "[]".
    EXPECT_EQ(links.closes(), 2);
    EXPECT_EQ(queue.size(), 0u);
}

} // namespace
} // namespace kovra
