// A print task that received no byte must not reach the spooler as an empty
// document (the CUPS scheduler fails it); one with bytes goes through as
// before, call for call.
#include "platform/cups/DeferredPagePrinter.h"
#include "till/printer/LocalPrinterOperations.h"

#include "tests/fixtures/RecordingMessageBox.h"
#include "tests/fixtures/RecordingSpooler.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using Calls = std::vector<std::string>;

// The recording spooler's printers behind the deferred page, as the CUPS
// spooler hands out its own.
class DeferringSpooler final : public Spooler {
public:
    std::unique_ptr<SpoolerPrinter> open(std::string_view name) override {
        std::unique_ptr<SpoolerPrinter> printer = recording.open(name);
        if (!printer)
            return nullptr;
        return std::make_unique<DeferredPagePrinter>(std::move(printer), std::string(name));
    }

    test::RecordingSpooler recording;
};

class DeferredPagePrinterTest : public ::testing::Test {
protected:
    DeferringSpooler spooler;
    test::RecordingMessageBox messageBox;
    DrawerPulse drawerPulse;
    PrinterRegistry printers;
    LocalPrinterOperations operations{printers, spooler, messageBox, drawerPulse};
};

TEST_F(DeferredPagePrinterTest, AnEmptyTaskIsDroppedAndAnsweredAsNotPrinted) {
    ASSERT_TRUE(operations.startDocument("P"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(operations.endDocument("P"));
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(spooler.recording.calls("P"), (Calls{"open", "startDocument", "endDocument", "close"}));
    EXPECT_EQ(diagnostics, "spooler: nothing was written to the document on P: its job is cancelled\n");
    EXPECT_FALSE(printers.findOrCreateSession("P").isOpen());
    EXPECT_TRUE(messageBox.shown.empty());

    // The printer works on: the next task with bytes prints.
    ASSERT_TRUE(operations.startDocument("P"));
    spooler.recording.events.clear();
    EXPECT_TRUE(operations.printTagLine("P", "x"));
    EXPECT_TRUE(operations.endDocument("P"));
    EXPECT_EQ(spooler.recording.calls("P"),
              (Calls{"startPage", "write", "write", "endPage", "endDocument", "close"}));
}

TEST_F(DeferredPagePrinterTest, WritesOfNoBytesDoNotMakeAPage) {
    ASSERT_TRUE(operations.openPrinter("P"));
    SpoolerPrinter& printer = *printers.findOrCreateSession("P").printer;
    ASSERT_TRUE(printer.startDocument("t").ok());
    ASSERT_TRUE(printer.startPage().ok());
    EXPECT_TRUE(printer.write(std::string_view()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(printer.endPage().ok());
    EXPECT_TRUE(printer.endDocument().ok());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(spooler.recording.calls("P"), (Calls{"open", "startDocument", "endDocument"}));
}

TEST_F(DeferredPagePrinterTest, ClosingWithAnEmptyPageDropsTheDocument) {
    ASSERT_TRUE(operations.startDocument("P"));
    testing::internal::CaptureStderr();
    operations.closePrinter("P");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("spooler: nothing was written"), std::string::npos);
    // The recording printer's close stands for the spooler's own end of a
    // document without a page: it is dropped.
    EXPECT_EQ(spooler.recording.calls("P"), (Calls{"open", "startDocument", "close"}));
}

TEST_F(DeferredPagePrinterTest, APageRefusedAtTheFirstByteFailsTheTask) {
    ASSERT_TRUE(operations.startDocument("P")); // the page is not asked for yet
    spooler.recording.failures["startPage"] = 1287;
    EXPECT_TRUE(operations.printTagLine("P", "x")); // writes are not reported
    EXPECT_FALSE(operations.endDocument("P"));
    EXPECT_EQ(spooler.recording.calls("P"),
              (Calls{"open", "startDocument", "startPage", "endDocument", "close"}));
    EXPECT_TRUE(spooler.recording.writes("P").empty());
}

TEST_F(DeferredPagePrinterTest, StepsOutOfOrderAreRefused) {
    ASSERT_TRUE(operations.openPrinter("P"));
    SpoolerPrinter& printer = *printers.findOrCreateSession("P").printer;
    EXPECT_FALSE(printer.startPage().ok()) << "no document";
    EXPECT_FALSE(printer.endPage().ok()) << "no page";
    ASSERT_TRUE(printer.startDocument("t").ok());
    ASSERT_TRUE(printer.startPage().ok());
    EXPECT_FALSE(printer.startPage().ok()) << "a page in progress";
}

} // namespace
} // namespace kovra
