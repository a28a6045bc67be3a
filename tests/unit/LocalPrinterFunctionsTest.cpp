// The direct printer functions as the page calls them: through their rows of
// the function table (count rules included), on the process's devices, with a
// recording spooler and message box.
#include "till/printer/DeviceLock.h"
#include "till/printer/LocalPrinterOperations.h"

#include "tests/fixtures/DeviceCalls.h"
#include "tests/fixtures/DeviceTestBed.h"
#include "tests/fixtures/Hex.h"
#include "tests/fixtures/TestPaths.h"

#include <filesystem>
#include <future>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::hex;
using test::js;

// Joins the test framework's fixture with the bed that holds the devices, spooler and message box,
// so each test starts with fresh ones. The working directory, however, belongs to the whole
// process, which is why it is changed and put back around every test.
class LocalPrinterFunctionsTest : public ::testing::Test, public test::DeviceTestBed {
protected:
    void SetUp() override {
        // Profiles come from ./dev, as in the till.
        m_previousDirectory = std::filesystem::current_path();
        // The three profiles differ on purpose so that the bytes written show which one was
        // loaded: 58T has size values and a cut p of 1, 8007M a cut p of 66, and normal a third
        // cut byte of 48.
        m_folder.write("dev/58T.ini", "[roll]\ncmd=27,74,0\n[cut]\ncmd=29,86,0\np=1\n"
                                      "[zoom]\ncmd=29,33,0\np1=16\np2=1\n");
        m_folder.write("dev/8007M.ini", "[cut]\ncmd=29,86,0\np=66\n");
        m_folder.write("dev/normal.ini", "[cut]\ncmd=29,86,48\n");
        std::filesystem::current_path(m_folder.path());
    }
    // Goes back before m_folder is destroyed, and also keeps later tests from resolving their
    // relative paths in this test's folder.
    void TearDown() override { std::filesystem::current_path(m_previousDirectory); }

    // The arguments written as plain values: call("printText", "P", "AB").
    template <typename... Arguments>
    DeviceResult call(std::string_view name, Arguments... arguments) {
        // The base has to be named because this template hides its function of the same name. Each
        // value becomes one page argument, so the number of values written is the count the
        // function table checks.
        return DeviceTestBed::call(name, {js(arguments)...});
    }

    std::string writes(const std::string& printer) const { return hex(spooler.writes(printer)); }

    test::TemporaryDirectory m_folder;
    std::filesystem::path m_previousDirectory;
};

TEST_F(LocalPrinterFunctionsTest, PrintingOnANameNeverOpenedFailsAndLeavesAnEntry) {
    EXPECT_EQ(call("printText", "P", "AB"), no);
    // Has to come before the next line, because findOrCreateSession would itself create the entry
    // that is being looked for.
    EXPECT_TRUE(devices.printers.contains("P"));
    EXPECT_FALSE(devices.printers.findOrCreateSession("P").isOpen());
    for (const char* name : {"printTagContent", "rollPaper"})
        EXPECT_EQ(call(name, "P", 1.0), no) << name;
    EXPECT_EQ(call("cutPaper", "P"), no);
    EXPECT_EQ(call("openCashDraw", "P"), no);
    EXPECT_EQ(call("endPrintTask", "P"), no);
    EXPECT_TRUE(spooler.events.empty());
}

TEST_F(LocalPrinterFunctionsTest, PrintTextSizesOnlyWithExactlyThreeArguments) {
    ASSERT_EQ(call("openPrinterWithModel", "P", "58T"), yes);
    EXPECT_EQ(call("printText", "P", "AB", "zoomIn"), yes);
    // The size byte joins both values of the profile: 16 | 1 = 0x11.
    EXPECT_EQ(writes("P"), "[1D 21 11] [41 42] [1D 21 00]") << "size, text, back to normal: three writes";

    // Clearing the record limits each comparison to the writes of the next call.
    spooler.events.clear();
    EXPECT_EQ(call("printText", "P", "AB", "zoomIn", "extra"), yes);
    // The size command is left out, but the one that sets the normal size still follows the text.
    EXPECT_EQ(writes("P"), "[41 42] [1D 21 00]") << "four arguments: no size command";

    spooler.events.clear();
    EXPECT_EQ(call("printText", "P", "AB"), yes);
    EXPECT_EQ(writes("P"), "[41 42] [1D 21 00]");

    spooler.events.clear();
    EXPECT_EQ(call("printText", "P", "", 5.0), yes);
    // Empty text still makes a write of its own, with no bytes in it, shown as an empty pair of
    // brackets.
    EXPECT_EQ(writes("P"), "[1D 21 00] [] [1D 21 00]") << "a number as keyword reads as \"\": byte as it was";
}

TEST_F(LocalPrinterFunctionsTest, TagContentIsTextThenCrLf) {
    ASSERT_EQ(call("openPrinter", "P"), yes);
    EXPECT_EQ(call("printTagContent", "P", ""), yes);
    EXPECT_EQ(call("printTagContent", "P", "桌1"), yes);
    // Empty content goes out as a single zero byte here, unlike in printText, where the write is
    // empty. The CR LF is a separate write, and 桌 is D7 C0 in GBK.
    EXPECT_EQ(writes("P"), "[00] [0D 0A] [D7 C0 31] [0D 0A]");
}

TEST_F(LocalPrinterFunctionsTest, CutPaperAlternativePersistsForTheKey) {
    ASSERT_EQ(call("openPrinterWithModel", "P", "58T"), yes);
    EXPECT_EQ(call("cutPaper", "P"), yes);
    EXPECT_EQ(call("cutPaper", "P", false), yes) << "the second argument's value is never read";
    EXPECT_EQ(call("cutPaper", "P"), yes);
    EXPECT_EQ(call("cutPaper", "P", 1.0, 2.0), yes) << "three arguments: true, nothing written";
    // Three writes for four calls that answered yes. The second call puts the profile's cut p, 1,
    // into the third command byte, and it stays there, so the plain call after it cuts with 1 as
    // well.
    EXPECT_EQ(writes("P"), "[1D 56 00] [1D 56 01] [1D 56 01]");
    EXPECT_EQ(call("cutPaper"), no) << "no argument at all";
}

TEST_F(LocalPrinterFunctionsTest, RollPaperWritesEachFeedCommandAlone) {
    ASSERT_EQ(call("openPrinterWithModel", "P", "58T"), yes);
    EXPECT_EQ(call("rollPaper", "P", 3.0), yes);
    // The feed is multiplied by 7: 3 x 7 = 21 = 0x15. A kitchen ticket's own feed is sent without
    // that factor.
    EXPECT_EQ(writes("P"), "[1B 4A 15]");
    devices.printers.findOrCreateSession("P").profile.rollP1 = 3;
    devices.printers.findOrCreateSession("P").profile.rollP2 = 2;
    spooler.events.clear();
    EXPECT_EQ(call("rollPaper", "P", 4.0), yes);
    // p1 = 3 gives a pre-feed of 3 x 7 = 21 (0x15), sent p2 = 2 times; then comes the requested 4
    // x 7 = 28 (0x1C). Each is a write of its own.
    EXPECT_EQ(writes("P"), "[1B 4A 15] [1B 4A 15] [1B 4A 1C]");
    EXPECT_EQ(call("rollPaper", "P"), no) << "one argument";
}

TEST_F(LocalPrinterFunctionsTest, DrawerPulseParametersStayForEveryPrinter) {
    ASSERT_EQ(call("openPrinter", "A"), yes);
    ASSERT_EQ(call("openPrinter", "B"), yes);
    EXPECT_EQ(call("openCashDraw", "A"), yes);
    EXPECT_EQ(call("openCashDraw", "A", 0.0, 25.0), yes) << "three arguments: parameters not used";
    EXPECT_EQ(call("openCashDraw", "A", 0.0, 25.0, 250.0), yes);
    EXPECT_EQ(call("openCashDraw", "B"), yes);
    // Until four arguments are given the pulse is 01 32 32 in hexadecimal. Then 0, 25 and 250
    // become 00 19 FA.
    EXPECT_EQ(writes("A"), "[1B 70 01 32 32] [1B 70 01 32 32] [1B 70 00 19 FA]");
    // B was never given any values: the pulse is kept once for all devices, not in the printer's
    // session.
    EXPECT_EQ(writes("B"), "[1B 70 00 19 FA]");
    // The open check comes before the values are stored, otherwise the next pulse on B would be 01
    // 02 03.
    EXPECT_EQ(call("openCashDraw", "Closed", 1.0, 2.0, 3.0), no);
    EXPECT_EQ(call("openCashDraw", "B"), yes);
    EXPECT_EQ(writes("B"), "[1B 70 00 19 FA] [1B 70 00 19 FA]") << "a printer not open changes nothing";
}

TEST_F(LocalPrinterFunctionsTest, StartAndEndPrintTask) {
    EXPECT_EQ(call("startPrintTask", "P"), yes);
    EXPECT_EQ(call("printText", "P", "x"), yes);
    EXPECT_EQ(call("endPrintTask", "P"), yes);
    // No open call was needed, since starting a task opens the printer itself. The two writes are
    // the text and the return to normal size.
    EXPECT_EQ(spooler.calls("P"), (std::vector<std::string>{"open", "startDocument", "startPage", "write",
                                                            "write", "endPage", "endDocument", "close"}));
    // Event 1 is the start of the document, right after the open, and its bytes hold the
    // document's name.
    EXPECT_EQ(hex(spooler.events.at(1).bytes), hex(std::string_view("My Document")));
    EXPECT_FALSE(devices.printers.findOrCreateSession("P").isOpen());
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(LocalPrinterFunctionsTest, StartPrintTaskOnAnOpenPrinterUsesItsHandle) {
    ASSERT_EQ(call("openPrinter", "P"), yes);
    EXPECT_EQ(call("startPrintTask", "P"), yes);
    // A single open: the second step went straight on to the document with the handle already
    // there.
    EXPECT_EQ(spooler.calls("P"), (std::vector<std::string>{"open", "startDocument", "startPage"}));

    // From here on the named spooler call fails with this error number, which the message box then
    // shows as text under the name of the failed call.
    spooler.failures["startDocument"] = 1286;
    EXPECT_EQ(call("startPrintTask", "P"), no);
    EXPECT_EQ(messageBox.shown, (std::vector<test::RecordingMessageBox::Shown>{{"StartDocPrinter", "1286"}}));
    // A failed start closes the printer even though an earlier call had opened it, so the page has
    // to open it again before printing.
    EXPECT_FALSE(devices.printers.findOrCreateSession("P").isOpen());
    EXPECT_EQ(spooler.calls("P").back(), "close");
}

TEST_F(LocalPrinterFunctionsTest, StartPrintTaskFailures) {
    spooler.missing.insert("Gone");
    EXPECT_EQ(call("startPrintTask", "Gone"), no);
    ASSERT_EQ(messageBox.shown.size(), 1u);
    // A failed open is reported differently from the later steps: the caption is the printer's
    // name and the text is a fixed sentence without an error number.
    EXPECT_EQ(messageBox.shown[0].caption, "Gone");
    EXPECT_EQ(messageBox.shown[0].text, "开启打印机失败！");

    messageBox.shown.clear();
    spooler.failures["startPage"] = 1287;
    EXPECT_EQ(call("startPrintTask", "P"), no);
    EXPECT_EQ(messageBox.shown,
              (std::vector<test::RecordingMessageBox::Shown>{{"StartPagePrinter", "1287"}}));
    // When the page cannot be started, the document already begun is ended before the handle is
    // closed. No endPage is sent, because no page was started.
    EXPECT_EQ(spooler.calls("P"),
              (std::vector<std::string>{"open", "startDocument", "startPage", "endDocument", "close"}));
    EXPECT_FALSE(devices.printers.findOrCreateSession("P").isOpen());
}

// A failing step must not stop the ones after it: page, document and handle are all wound up each
// time, and an error only turns the answer into no.
TEST_F(LocalPrinterFunctionsTest, EndPrintTaskAlwaysClosesOnlyTheAnswerDiffers) {
    struct Case {
        const char* failing;
        DeviceResult expected;
        std::vector<std::string> calls;
    } const cases[] = {
        {"none", yes, {"endPage", "endDocument", "close"}},
        {"endPage", no, {"endPage", "endDocument", "close"}},
        {"endDocument", no, {"endPage", "endDocument", "close"}},
    };
    for (const Case& c : cases) {
        spooler.failures.clear();
        ASSERT_EQ(call("startPrintTask", "P"), yes);
        // Drops the events of the start, so that only those of endPrintTask are compared.
        spooler.events.clear();
        spooler.failures[c.failing] = 1;
        EXPECT_EQ(call("endPrintTask", "P"), c.expected) << c.failing;
        EXPECT_EQ(spooler.calls("P"), c.calls) << c.failing;
        EXPECT_FALSE(devices.printers.findOrCreateSession("P").isOpen()) << c.failing;
    }
}

TEST_F(LocalPrinterFunctionsTest, CloseCurPrinterForgetsOnlyAnOpenPrinter) {
    // Loads a profile into a session that was never opened, which gives the close below something
    // it could wrongly throw away.
    ASSERT_EQ(call("getPrinterDiffConfig", "P", "58T"), undefined);
    EXPECT_EQ(call("closeCurPrinter", "P"), undefined);
    EXPECT_EQ(hex(devices.printers.findOrCreateSession("P").profile.cut), "1D 56 00")
        << "not open: profile kept";

    ASSERT_EQ(call("openPrinter", "P"), yes);
    EXPECT_EQ(call("closeCurPrinter", "P"), undefined);
    // Closing an open printer removes its whole entry, so this must be asked before any
    // findOrCreateSession makes a new one.
    EXPECT_FALSE(devices.printers.contains("P"));
    EXPECT_EQ(spooler.openPrinters(), 0);

    ASSERT_EQ(call("openPrinter", "P"), yes);
    EXPECT_EQ(call("cutPaper", "P"), yes);
    // The 58T profile loaded at the start went away with the entry, and openPrinter loads none, so
    // the cut command is three zero bytes.
    EXPECT_EQ(writes("P"), "[00 00 00]") << "reopened after close: all-zero profile";
    EXPECT_EQ(call("closeCurPrinter"), no);
}

TEST_F(LocalPrinterFunctionsTest, OpeningAnOpenNameClosesTheOldHandleFirst) {
    ASSERT_EQ(call("openPrinter", "P"), yes);
    ASSERT_EQ(call("openPrinter", "P"), yes);
    // The old handle is closed between the two opens. If it were merely replaced, openPrinters
    // would report 2.
    EXPECT_EQ(spooler.calls("P"), (std::vector<std::string>{"open", "close", "open"}));
    EXPECT_EQ(spooler.openPrinters(), 1);
}

// The customer display's window reloading must not cut off the receipt that
// the main window is printing: a page's documents going away close only the
// printers that page opened.
TEST_F(LocalPrinterFunctionsTest, AReleasedPageClosesOnlyThePrintersItOpened) {
    // callFunction takes the page as its last argument, and the devices remember it as the owner
    // of a printer opened by that call. Main is opened through startPrintTask, Display through
    // openPrinter, so both ways of opening are covered.
    constexpr PageId mainPage = 1, displayPage = 2;
    ASSERT_EQ(test::callFunction(devices, "startPrintTask", {js("Main")}, mainPage), yes);
    ASSERT_EQ(test::callFunction(devices, "printText", {js("Main"), js("LINE-ONE")}, mainPage), yes);
    ASSERT_EQ(test::callFunction(devices, "openPrinter", {js("Display")}, displayPage), yes);

    devices.contextReleased(displayPage);
    EXPECT_FALSE(devices.printers.findOrCreateSession("Display").isOpen());
    // The receipt goes on in the same document: had the release closed Main, this call would
    // answer no.
    EXPECT_EQ(test::callFunction(devices, "printText", {js("Main"), js("LINE-TWO")}, mainPage), yes);
    EXPECT_EQ(test::callFunction(devices, "endPrintTask", {js("Main")}, mainPage), yes);

    // Reopened by another page, a printer is that page's.
    ASSERT_EQ(test::callFunction(devices, "openPrinter", {js("Main")}, mainPage), yes);
    // Opening the name again moves ownership to the display page. Releasing the main page then
    // leaves the printer open, and only the release of the display page closes it.
    ASSERT_EQ(test::callFunction(devices, "openPrinter", {js("Main")}, displayPage), yes);
    devices.contextReleased(mainPage);
    EXPECT_TRUE(devices.printers.findOrCreateSession("Main").isOpen());
    devices.contextReleased(displayPage);
    EXPECT_FALSE(devices.printers.findOrCreateSession("Main").isOpen());
}

TEST_F(LocalPrinterFunctionsTest, OpenPrinterWithModel) {
    ASSERT_EQ(call("openPrinterWithModel", "P", "8007M"), yes);
    // The reference is used across the failed and the repeated open below, so it relies on the
    // registry keeping this session in place.
    PrinterSession& session = devices.printers.findOrCreateSession("P");
    EXPECT_EQ(session.model, "8007M");
    EXPECT_EQ(session.profile.cutP, 66);

    spooler.missing.insert("P");
    // The open has to succeed before the model and its profile are taken over, so a failure leaves
    // both as they were.
    EXPECT_EQ(call("openPrinterWithModel", "P", "58T"), no);
    EXPECT_EQ(session.model, "8007M") << "a failed open keeps the model";
    EXPECT_EQ(session.profile.cutP, 66) << "and the profile";

    spooler.missing.clear();
    ASSERT_EQ(call("openPrinterWithModel", "P", ""), yes);
    // 0x30 is the 48 that only normal.ini has as its third cut byte.
    EXPECT_EQ(hex(session.profile.cut), "1D 56 30") << "empty model: normal.ini";
}

TEST_F(LocalPrinterFunctionsTest, OpenPrinterDoesNotLoadAProfile) {
    ASSERT_EQ(call("getPrinterDiffConfig", "P", "58T"), undefined);
    ASSERT_EQ(call("openPrinter", "P"), yes);
    EXPECT_EQ(call("cutPaper", "P"), yes);
    // These bytes come from the profile loaded before the open, so openPrinter neither loads a
    // profile nor clears the one in the session.
    EXPECT_EQ(writes("P"), "[1D 56 00]");
}

TEST_F(LocalPrinterFunctionsTest, WrongArgumentCounts) {
    struct Case {
        std::string_view name;
        std::vector<JsArgument> arguments;
        DeviceResult expected;
    } const cases[] = {
        {"openPrinter", {}, no},
        {"openPrinter", {js("P"), js("Q")}, no},
        {"openPrinterWithModel", {js("P")}, no},
        {"closeCurPrinter", {}, no},
        {"printText", {js("P")}, no},
        {"rollPaper", {js("P"), js(1.0), js(2.0)}, no},
        {"printTagContent", {js("P")}, no},
        {"startPrintTask", {js("P"), js("Q")}, no},
        {"endPrintTask", {}, no},
        {"getPrinterDiffConfig", {js("P")}, no},
        {"openCashDraw", {}, no},
    };
    // Calls the bed directly because the rows hold their arguments as lists of varying length,
    // while the fixture's own call fixes the count when it is compiled.
    for (const Case& c : cases)
        EXPECT_EQ(DeviceTestBed::call(c.name, c.arguments), c.expected) << c.name;
    // A wrong count is turned down before the device is touched, and without a message to the
    // user.
    EXPECT_TRUE(spooler.events.empty()) << "nothing was opened";
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(LocalPrinterFunctionsTest, DiffConfigLoadsForANameNeverOpened) {
    EXPECT_EQ(call("getPrinterDiffConfig", "New", "58T"), undefined);
    PrinterSession& session = devices.printers.findOrCreateSession("New");
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(session.model, "") << "the model field is not changed";
    // 0x11 is 16 | 1 from the [zoom] section, worked out while loading, so the profile is complete
    // although the printer is not open.
    EXPECT_EQ(session.profile.zoomBoth, 0x11);
    EXPECT_EQ(call("printText", "New", "x"), no);
}

TEST_F(LocalPrinterFunctionsTest, ModelListComesFromTheDevFolder) {
    // The argument has no influence: the call without any, further down, is accepted too.
    const DeviceResult result = call("getPrinterModelList", "ignored");
    auto names = std::get<DeviceResult::Strings>(result.value());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (DeviceResult::Strings{"58T", "8007M", "normal"}));

    // The relative path is the dev folder of this test's own directory. Without it the answer is
    // an empty list, not a failure.
    std::filesystem::remove_all("dev");
    EXPECT_EQ(call("getPrinterModelList"), DeviceResult::strings({}));
}

// A message box blocks the page while the device lock is held, so no other
// device operation can run in between.
// The operations run under their caller's lock through their failure paths;
// the web process hands them dialogs that give it up while they are open
// (DialogsOutsideDeviceLockTest).
TEST_F(LocalPrinterFunctionsTest, FailureMessagesAreShownUnderTheDeviceLock) {
    class LockProbe final : public MessageBox {
    public:
        MessageBoxAnswer show(std::string_view, std::string_view, MessageBoxButtons) override {
            // The lock has to be tested while the dialog is showing; once the call has returned,
            // the answer would say nothing about that moment.
            lockedElsewhere = test::deviceLockHeldElsewhere(*deviceLock);
            return MessageBoxAnswer::Ok;
        }
        DeviceLock* deviceLock = nullptr;
        bool lockedElsewhere = false;
    } probe;
    probe.deviceLock = &devices.deviceLock;
    spooler.missing.insert("Gone");
    // Built here by hand so that the probe takes the place of the bed's message box, while
    // registry, spooler and pulse stay those of the devices.
    LocalPrinterOperations operations(devices.printers, spooler, probe, devices.drawerPulse);
    // The operations do not take the lock themselves, so the test holds it like their caller
    // would, until the end of the test.
    const DeviceLock::Guard entry(devices.deviceLock); // as a page call takes it
    EXPECT_FALSE(operations.startDocument("Gone"));
    // The flag starts as false, so this also fails if no dialog was shown at all.
    EXPECT_TRUE(probe.lockedElsewhere);
}

} // namespace
} // namespace kovra
