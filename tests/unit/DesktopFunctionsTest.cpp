// The desktop and companion-process functions as the page calls them, over
// recording window manager, file chooser and message box.
#include "till/peripherals/UpdaterLauncher.h"

#include "tests/fixtures/DeviceTestBed.h"
#include "tests/fixtures/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::callFunction;
using test::js;

// GoogleTest builds a new fixture for each test, so recorded requests and prepared answers do not
// carry over from one test to the next.
class DesktopFunctionsTest : public ::testing::Test, public test::DeviceTestBed {};

// The title goes to the window manager exactly as given: "kovradine" differs from the listed
// window in case and "Customer" is not listed, yet both are requested and answered with true. The
// page cannot tell from the answer whether a window was found.
TEST_F(DesktopFunctionsTest, MinimizeAndCloseAnswerTrueWhetherOrNotTheWindowExists) {
    windows.windows = {"KovraDine"};
    EXPECT_EQ(call("setWindowMinisize", {js("KovraDine")}), yes);
    EXPECT_EQ(call("setWindowMinisize", {js("kovradine")}), yes);
    EXPECT_EQ(call("closeOtherWindow", {js("Customer")}), yes);
    EXPECT_EQ(windows.requests,
              (std::vector<std::string>{"minimize KovraDine", "minimize kovradine", "close Customer"}));
}

// The count is checked before the window manager is reached, so a wrong call leaves no request
// behind.
TEST_F(DesktopFunctionsTest, MinimizeAndCloseNeedExactlyOneTitle) {
    for (const char* name : {"setWindowMinisize", "closeOtherWindow"}) {
        EXPECT_EQ(call(name), no) << name;
        EXPECT_EQ(call(name, {js("KovraDine"), js("KovraDine")}), no) << name;
    }
    EXPECT_TRUE(windows.requests.empty());
}

TEST_F(DesktopFunctionsTest, MinimizeHoldsTheDeviceLock) {
    std::vector<bool> held;
    // Runs while the window manager handles the request, which is the moment the lock matters. The
    // single true recorded shows both that the lock was held and that there was one request.
    windows.onRequest = [&] { held.push_back(test::deviceLockHeldElsewhere(devices.deviceLock)); };
    call("setWindowMinisize", {js("A")});
    EXPECT_EQ(held, (std::vector<bool>{true}));
}

TEST_F(DesktopFunctionsTest, MonitorsAreCountedAndArgumentsIgnored) {
    windows.monitors = 2;
    EXPECT_EQ(call("getMonitors"), DeviceResult::integer(2));
    EXPECT_EQ(call("getMonitors", {js(1), js("x")}), DeviceResult::integer(2));
}

// The argument has no effect on the filter, which joins a label and a pattern with a bar.
TEST_F(DesktopFunctionsTest, SelectFileOffersMp3FilesAndAnswersThePath) {
    fileChooser.answer = "/home/till/music/叫号.mp3";
    EXPECT_EQ(call("selectFile", {js("ignored")}), DeviceResult::string("/home/till/music/叫号.mp3"));
    EXPECT_EQ(fileChooser.filters, (std::vector<std::string>{"MP3文件|*.mp3"}));
}

TEST_F(DesktopFunctionsTest, CancellingSelectFileAnswersUndefinedNotAnEmptyString) {
    const DeviceResult result = call("selectFile");
    EXPECT_TRUE(result.isUndefined());
    EXPECT_NE(result, DeviceResult::string(""));
}

// False here means a wrong count. It is answered before the question, so nobody is asked about a
// call that cannot go on.
TEST_F(DesktopFunctionsTest, DownloadUpdateNeedsExactlyOneArgumentAndShowsNothingOtherwise) {
    EXPECT_EQ(call("downloadUpdate"), no);
    EXPECT_EQ(call("downloadUpdate", {js("a"), js("b")}), no);
    EXPECT_TRUE(messageBox.shown.empty());
}

// Declining is still answered with true, so true does not tell the page that an update has
// started.
TEST_F(DesktopFunctionsTest, DownloadUpdateAsksFirstAndAnswersTrueOnNo) {
    messageBox.answer = MessageBoxAnswer::No;
    EXPECT_EQ(call("downloadUpdate", {js("--channel=stable")}), yes);
    const std::vector<test::RecordingMessageBox::Shown> expected = {
        {"提示", "升级程序启动后会关闭当前正在运行的程序， 是否继续？"}};
    EXPECT_EQ(messageBox.shown, expected);
}

// The question may stay open for long; the print task retry worker must not
// wait for it.
TEST_F(DesktopFunctionsTest, DownloadUpdateAsksWithoutHoldingTheDeviceLock) {
    // Looks at the lock at the moment the question is shown, which a check after the call could
    // not do. Its No declines the update.
    class LockProbe final : public MessageBox {
    public:
        MessageBoxAnswer show(std::string_view, std::string_view, MessageBoxButtons buttons) override {
            heldWhileShown = test::deviceLockHeldElsewhere(*deviceLock);
            yesNo = buttons == MessageBoxButtons::YesNo;
            return MessageBoxAnswer::No;
        }
        DeviceLock* deviceLock = nullptr;
        bool heldWhileShown = false;
        bool yesNo = false;
    } probe;
    TillDevices probed{PlatformServices{probe, fileChooser, spooler, windows, ports}};
    // The lock belongs to the devices, which need the message box to be built, so the pointer can
    // only be set afterwards. It must be set before the call, because show dereferences it.
    probe.deviceLock = &probed.deviceLock;
    EXPECT_EQ(callFunction(probed, "downloadUpdate", {js("")}), yes);
    EXPECT_FALSE(probe.heldWhileShown);
    // Both flags start as false, so this check also proves that the question was shown; without it
    // the lock check would pass even if show had never run.
    EXPECT_TRUE(probe.yesNo);
}

// With no ./node in the current directory nothing starts and nothing is tracked.
TEST_F(DesktopFunctionsTest, NodeScriptFunctionsAnswerUndefinedWithoutNode) {
    test::TemporaryDirectory folder;
    const auto previous = std::filesystem::current_path();
    // Moves the whole process into an empty folder, so that ./node cannot be found whatever
    // directory the tests were started from. The old directory is restored before the temporary
    // folder is destroyed.
    std::filesystem::current_path(folder.path());
    EXPECT_TRUE(call("startNodeScript", {js(1)}).isUndefined());
    EXPECT_FALSE(devices.nodeService.trackedPid());
    // Ending a script when none is tracked gives the same undefined answer as the failed start.
    EXPECT_TRUE(call("endNodeScript").isUndefined());
    std::filesystem::current_path(previous);
}

} // namespace
} // namespace kovra
