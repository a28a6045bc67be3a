// Every dialog that a native function shows leaves the DeviceLock free for
// as long as it is open: the print task retry worker, which takes the lock for
// each queued document, must not stall behind a question nobody answers.
#include "till/bridge/DialogsOutsideDeviceLock.h"
#include "till/printer/DeviceLock.h"

#include "tests/fixtures/DeviceTestBed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace kovra {
namespace {

using namespace std::chrono_literals;
using test::callFunction;
using test::js;

// Deadlock guards only: a correct run never waits for them.
constexpr auto kPatience = 10s;

// A dialog that stays open until the test closes it.
class BlockingDialogs final : public MessageBox, public FileChooser {
public:
    MessageBoxAnswer show(std::string_view caption, std::string_view text, MessageBoxButtons) override {
        stayOpen(std::string(caption) + "|" + std::string(text));
        return MessageBoxAnswer::No;
    }
    std::optional<std::string> chooseExistingFile(const FileFilter& filter) override {
        stayOpen("open-file|" + filter.pattern);
        return std::nullopt;
    }

    // The dialog's caption and text once one is open; empty when none opened in time.
    std::string waitUntilOpen() {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kPatience, [&] { return !m_shown.empty(); });
        return m_shown;
    }
    void close() {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    // Ready for the next dialog, which will stay open again.
    void reset() {
        const std::lock_guard lock(m_mutex);
        m_shown.clear();
        m_closed = false;
    }

private:
    void stayOpen(std::string shown) {
        std::unique_lock lock(m_mutex);
        m_shown = std::move(shown);
        m_changed.notify_all();
        m_changed.wait_for(lock, kPatience, [&] { return m_closed; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_shown;
    bool m_closed = false;
};

// What the retry worker does before each document: take the lock without
// waiting for ever.
bool deviceLockTakenByThisThread(DeviceLock& deviceLock) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        std::unique_lock<std::mutex> lock(deviceLock.mutex(), std::try_to_lock);
        if (lock.owns_lock())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

class DialogsOutsideDeviceLockTest : public ::testing::Test, public test::DeviceTestBed {
public:
    BlockingDialogs dialogs;
    TillDevices blocked{servicesWithDialogs(dialogs, dialogs)};
};

TEST_F(DialogsOutsideDeviceLockTest, AnotherThreadGetsTheLockWhileEachDialogIsOpen) {
    const struct {
        const char* function;
        std::vector<JsArgument> arguments;
        std::function<void(DialogsOutsideDeviceLockTest&)> arrange;
        std::string dialog;
        DeviceResult answer;
    } cases[] = {
        {"downloadUpdate",
         {js("--channel=stable")},
         [](auto&) {},
         "提示|升级程序启动后会关闭当前正在运行的程序， 是否继续？",
         yes},
        {"startPrintTask",
         {js("Gone")},
         [](auto& t) { t.spooler.missing.insert("Gone"); },
         "Gone|开启打印机失败！",
         no},
        {"selectFile", {}, [](auto&) {}, "open-file|*.mp3", undefined},
        {"getIPPrinterList",
         {},
         [](auto& t) { t.interfaces.rows = std::nullopt; },
         "|获取本地IP地址失败！\n",
         undefined},
        {"getPrinterList",
         {},
         [](auto& t) {
             t.queues.availableAfterChecks = -1;
             t.serviceManager.answer = ServiceStart::StartRefused;
         },
         "提示|打印机检索服务失败！请检查!",
         DeviceResult::strings({})},
        {"printMultiKitchenTaskList",
         {},
         [](auto& t) {
             t.network.otherAddresses.connect = TcpConnectResult::NoAnswer;
             callFunction(t.blocked, "startIPPrintTask", {js("10.0.0.1"), js(0)});
             callFunction(t.blocked, "addMultiPrinterTaskItem",
                          {js(0), js(""), js("A"), js(""), js(1), js(true), js(0)});
         },
         "|设备未就绪!",
         undefined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        c.arrange(*this);
        auto page = std::async(std::launch::async, [&] {
            const DeviceResult answer = callFunction(blocked, c.function, c.arguments);
            return std::make_pair(answer, DeviceLock::heldByThisThread());
        });
        EXPECT_EQ(dialogs.waitUntilOpen(), c.dialog);
        EXPECT_TRUE(deviceLockTakenByThisThread(blocked.deviceLock))
            << "the worker would stall behind the dialog";
        dialogs.close();
        const auto [answer, heldAfterwards] = page.get();
        EXPECT_EQ(answer, c.answer);
        EXPECT_FALSE(heldAfterwards) << "taken again and given back at the end";
        dialogs.reset();
    }
}

// The page's call holds the lock from its entry point; the dialog gives it
// back and the call holds it again once the dialog is answered, so the rest
// of the call is as protected as before.
TEST_F(DialogsOutsideDeviceLockTest, TheLockIsHeldAgainAfterTheDialog) {
    class Probe final : public MessageBox {
    public:
        MessageBoxAnswer show(std::string_view, std::string_view, MessageBoxButtons) override {
            heldWhileOpen = DeviceLock::heldByThisThread() || test::deviceLockHeldElsewhere(*deviceLock);
            return MessageBoxAnswer::Ok;
        }
        DeviceLock* deviceLock = nullptr;
        bool heldWhileOpen = true;
    } probe;
    probe.deviceLock = &devices.deviceLock;
    DialogsOutsideDeviceLock outside(probe, fileChooser);
    const DeviceLock::Guard entry(devices.deviceLock);
    outside.show("", "x", MessageBoxButtons::Ok);
    EXPECT_FALSE(probe.heldWhileOpen);
    EXPECT_TRUE(DeviceLock::heldByThisThread());
    EXPECT_TRUE(test::deviceLockHeldElsewhere(devices.deviceLock));
}

// A failure message of startPrintTask is shown after the failed document has
// been cleaned up: while it is open, the retry worker may print a queued
// document on the very same printer and close it.
TEST_F(DialogsOutsideDeviceLockTest, AWorkerPrintingOnThePrinterWhileItsFailureIsShownDoesNoHarm) {
    for (const char* failingCall : {"startDocument", "startPage"}) {
        SCOPED_TRACE(failingCall);
        spooler.failures = {{failingCall, 1287}};
        auto page = std::async(std::launch::async,
                               [&] { return callFunction(blocked, "startPrintTask", {js("Kitchen")}); });
        ASSERT_FALSE(dialogs.waitUntilOpen().empty());
        {
            const DeviceLock::Guard worker(blocked.deviceLock);
            blocked.printTasks.runPrintTask(
                R"({"printerName":"Kitchen","ipaddress":"","printerType":2,"printerModel":"","contents":[]})");
        }
        dialogs.close();
        EXPECT_EQ(page.get(), no);
        EXPECT_FALSE(blocked.printers.findOrCreateSession("Kitchen").isOpen());
        EXPECT_EQ(spooler.openPrinters(), 0) << "no printer left open";
        dialogs.reset();
    }
}

} // namespace
} // namespace kovra
