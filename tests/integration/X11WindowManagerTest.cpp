/*
 * Drives X11WindowManager, which addresses windows by title alone, against a private X server and
 * checks the outcome over a second, separate X connection. TestClient plays the application: it
 * creates the windows, then reads back the state properties and close messages that reach them. A
 * window manager acts on requests some time after they are sent, so tests poll with waitFor for a
 * change they expect, and call settle before asserting that nothing happened. Most tests run under
 * Openbox; the last two cover a server without a window manager and a display that cannot be
 * opened.
 */
#include "platform/x11/X11WindowManager.h"
#include "tests/fixtures/PrivateXServer.h"

// GoogleTest before Xlib: Xlib's None macro would break gtest's own None.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using kovra::X11WindowManager;
using kovra::test::PrivateXServer;

namespace {

// Values of the first WM_STATE field. wmState returns 0 for a window without that property, so a
// window nobody manages matches neither.
constexpr long kNormalState = 1;
constexpr long kIconicState = 3;

// Chooses which title properties a window carries, since a title may have to be read from either
// one. Latin1WmNameOnly stores the given bytes unconverted, so the caller must pass Latin-1, not
// UTF-8.
enum class TitleProperty { Both, NetWmNameOnly, Latin1WmNameOnly };

struct WindowOptions {
    TitleProperty titleProperty = TitleProperty::Both;
    bool acceptsDelete = true;
    bool overrideRedirect = false;
};

// The windows of one X client of the test, with what they were sent.
class TestClient {
public:
    // XOpenDisplay gives null on failure. The other methods hand the pointer to Xlib unchecked, so
    // connected() has to be true before they are used.
    explicit TestClient(const std::string& displayName) : m_display(XOpenDisplay(displayName.c_str())) {}
    ~TestClient() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool connected() const { return m_display != nullptr; }

    Window create(const std::string& title, const WindowOptions& options = {}) {
        XSetWindowAttributes attributes{};
        // Must be set before the window is mapped: a window manager leaves override-redirect
        // windows alone, so such a window gets no WM_STATE and must not go through managedWindow.
        attributes.override_redirect = options.overrideRedirect;
        const Window window =
            XCreateWindow(m_display, DefaultRootWindow(m_display), 10, 10, 200, 100, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        if (options.titleProperty != TitleProperty::Latin1WmNameOnly)
            XChangeProperty(m_display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()),
                            static_cast<int>(title.size()));
        if (options.titleProperty == TitleProperty::Both)
            XStoreName(m_display, window, title.c_str());
        // The type STRING declares the bytes as Latin-1. "Caf\xE9" is stored as four bytes, the
        // last one being é.
        if (options.titleProperty == TitleProperty::Latin1WmNameOnly)
            XChangeProperty(m_display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()),
                            static_cast<int>(title.size()));
        // Listing WM_DELETE_WINDOW promises that the client handles a polite close message.
        // Without it, closing means cutting the client's connection.
        if (options.acceptsDelete) {
            Atom deleteWindow = atom("WM_DELETE_WINDOW");
            XSetWMProtocols(m_display, window, &deleteWindow, 1);
        }
        // Mapping comes last, so that the title and protocols are already in place when the window
        // manager first looks at the window.
        XMapWindow(m_display, window);
        // Guarantees that the server has the window, not that the window manager has taken it
        // over; managedWindow waits for that.
        XSync(m_display, False);
        return window;
    }

    long wmState(Window window) {
        const std::vector<unsigned long> values = property(window, atom("WM_STATE"), atom("WM_STATE"));
        return values.empty() ? 0 : static_cast<long>(values[0]);
    }
    bool hasNetWmState(Window window, const char* state) {
        for (unsigned long value : property(window, atom("_NET_WM_STATE"), XA_ATOM)) {
            if (value == atom(state))
                return true;
        }
        return false;
    }
    // Knows only of messages already taken from the queue, so it is meaningful inside waitFor or
    // after settle.
    bool wasAskedToClose(Window window) { return m_closeRequests.count(window) > 0; }

    // Polls, handling incoming events, until the condition holds or time runs out.
    bool waitFor(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            // Events are handled before the condition is tested, so a condition built on
            // wasAskedToClose sees messages that have just arrived.
            handleEvents();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Gives requests already on their way a moment to arrive, then handles them.
    void settle() {
        // XSync covers only this connection's requests. Those of the window manager and of the
        // object under test travel on other connections, hence the additional pause.
        XSync(m_display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        handleEvents();
    }

    Display* display() const { return m_display; }
    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }

private:
    void handleEvents() {
        // Passing False keeps the queued events; True would throw away the very close messages the
        // loop looks for.
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            // A close request is only recorded and the window is left open, which lets a test
            // check that it still exists afterwards.
            if (event.type == ClientMessage && event.xclient.message_type == atom("WM_PROTOCOLS") &&
                static_cast<Atom>(event.xclient.data.l[0]) == atom("WM_DELETE_WINDOW"))
                m_closeRequests.insert(event.xclient.window);
        }
    }
    // Returns an empty vector when the property is missing or has another type. The length 64
    // counts 32-bit units, so at most 64 values are read.
    std::vector<unsigned long> property(Window window, Atom name, Atom type) {
        Atom actualType = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(m_display, window, name, 0, 64, False, type, &actualType, &format, &items,
                               &after, &data) == Success &&
            data && format == 32) {
            // Xlib delivers format 32 items as an array of C longs, even where a long has 64 bits,
            // so reading them as 32-bit integers would be wrong.
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + items);
        }
        // Kept outside the success branch because Xlib may allocate a buffer for a reply that is
        // then rejected, such as one of another format.
        if (data)
            XFree(data);
        return values;
    }

    Display* m_display;
    std::set<Window> m_closeRequests;
};

class X11WindowManagerWithOpenbox : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running()) << server.lastError();
        ASSERT_TRUE(client.connected());
    }
    // Returns once Openbox has set WM_STATE to normal, so later state changes can be put down to
    // the call being tested. A timeout is reported but does not end the test.
    Window managedWindow(const std::string& title, const WindowOptions& options = {}) {
        const Window window = client.create(title, options);
        EXPECT_TRUE(client.waitFor([&] { return client.wmState(window) == kNormalState; })) << title;
        return window;
    }

    // The order of these members matters: both connections need the server's display name, and
    // destruction in reverse closes them before the server goes away.
    PrivateXServer server{PrivateXServer::WindowManager::Openbox};
    TestClient client{server.displayName()};
    X11WindowManager windows{server.displayName()};
};

TEST_F(X11WindowManagerWithOpenbox, MatchesTheExactTitleOnly) {
    managedWindow("KovraDine");
    managedWindow("KovraDine后台", {.titleProperty = TitleProperty::NetWmNameOnly});
    managedWindow("Caf\xE9", {.titleProperty = TitleProperty::Latin1WmNameOnly});

    const struct {
        const char* title;
        bool found;
    } cases[] = {
        {"KovraDine", true}, {"kovradine", false},    {"KovraDine ", false}, {"KovraDin", false},
        {"", false},         {"KovraDine后台", true}, {"Caf\xC3\xA9", true}, // Latin-1 WM_NAME compared as
                                                                             // UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows.windowExists(c.title), c.found) << c.title;
}

TEST_F(X11WindowManagerWithOpenbox, MinimizesAndMaximizesAgain) {
    const Window window = managedWindow("KovraDine");

    EXPECT_TRUE(windows.minimizeWindow("KovraDine"));
    EXPECT_TRUE(client.waitFor([&] { return client.wmState(window) == kIconicState; }));

    EXPECT_TRUE(windows.maximizeWindow("KovraDine"));
    // The window is still iconic here, so maximizing must also restore it. The two directions are
    // separate atoms, and both are required.
    EXPECT_TRUE(client.waitFor([&] {
        return client.wmState(window) == kNormalState &&
               client.hasNetWmState(window, "_NET_WM_STATE_MAXIMIZED_VERT") &&
               client.hasNetWmState(window, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }));
}

TEST_F(X11WindowManagerWithOpenbox, TouchesOnlyTheFirstOfTwoWindowsWithTheSameTitle) {
    const Window first = managedWindow("Twin");
    const Window second = managedWindow("Twin");

    EXPECT_TRUE(windows.minimizeWindow("Twin"));
    EXPECT_TRUE(client.waitFor([&] { return client.wmState(first) == kIconicState; }));
    // Without this pause the second window could still look normal merely because a wrong request
    // had not been carried out yet.
    client.settle();
    EXPECT_EQ(client.wmState(second), kNormalState);
}

TEST_F(X11WindowManagerWithOpenbox, AnswersFalseAndTouchesNothingWithoutAMatch) {
    const Window window = managedWindow("KovraDine");

    EXPECT_FALSE(windows.minimizeWindow("KovraDine "));
    EXPECT_FALSE(windows.closeWindow("kovradine"));
    EXPECT_FALSE(windows.maximizeWindow("Other"));
    client.settle();
    EXPECT_EQ(client.wmState(window), kNormalState);
    EXPECT_FALSE(client.wasAskedToClose(window));
}

TEST_F(X11WindowManagerWithOpenbox, AsksAWindowToCloseThroughItsDeleteProtocol) {
    const Window window = managedWindow("Customer display");

    EXPECT_TRUE(windows.closeWindow("Customer display"));
    EXPECT_TRUE(client.waitFor([&] { return client.wasAskedToClose(window); }));
    // Closing is the window's own decision: it is still there until it goes.
    EXPECT_TRUE(windows.windowExists("Customer display"));
}

// A client without WM_DELETE_WINDOW is closed by the window manager, which
// disconnects it; that happens in a child process so that the test's own
// connection survives.
TEST_F(X11WindowManagerWithOpenbox, HasTheWindowManagerCloseAWindowWithoutDeleteProtocol) {
    const std::string displayName = server.displayName();
    const pid_t child = fork();
    if (child == 0) {
        // Xlib calls this when the connection is lost, the expected end of the child. _exit skips
        // the destructors and exit handlers inherited from the test process.
        XSetIOErrorHandler([](Display*) -> int { _exit(0); });
        TestClient other(displayName);
        other.create("No protocols", {.acceptsDelete = false});
        // 500 rounds of at least 300 ms keep the child alive for about 150 seconds, well beyond
        // the parent's waits, yet not forever.
        for (int i = 0; i < 500; ++i) {
            other.settle();
        }
        _exit(1);
    }
    ASSERT_GT(child, 0);
    ASSERT_TRUE(client.waitFor([&] { return windows.windowExists("No protocols"); }));
    // The window can be found by title before Openbox manages it, so Openbox gets time to take it
    // over before the close.
    client.settle();

    EXPECT_TRUE(windows.closeWindow("No protocols"));
    EXPECT_TRUE(client.waitFor([&] { return !windows.windowExists("No protocols"); }));

    int status = 0;
    bool ended = false;
    // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has been reaped.
    // The result is kept in ended, so the child is not waited for twice.
    client.waitFor([&] { return ended = waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended);
}

TEST_F(X11WindowManagerWithOpenbox, FindsAnOverrideRedirectWindowTheManagerDoesNotList) {
    // Uses create directly, since managedWindow would wait in vain for a WM_STATE.
    client.create("Splash", {.overrideRedirect = true});
    EXPECT_TRUE(windows.windowExists("Splash"));
}

TEST_F(X11WindowManagerWithOpenbox, CountsActiveMonitors) {
    EXPECT_EQ(windows.monitorCount(), 1);

    // A monitor with zero outputs takes none away from the existing one, so the count rises from 1
    // to 2.
    XRRMonitorInfo* monitor = XRRAllocateMonitor(client.display(), 0);
    monitor->name = client.atom("SECOND");
    monitor->x = 640;
    monitor->width = 640;
    monitor->height = 800;
    monitor->mwidth = 160;
    monitor->mheight = 200;
    XRRSetMonitor(client.display(), DefaultRootWindow(client.display()), monitor);
    XRRFreeMonitors(monitor);
    // The object under test asks over its own connection, so the server must have processed the
    // new monitor first.
    XSync(client.display(), False);

    EXPECT_EQ(windows.monitorCount(), 2);
}

TEST(X11WindowManagerWithoutWindowManager, FindsTopLevelWindowsByWalkingTheTree) {
    PrivateXServer server(PrivateXServer::WindowManager::Absent);
    ASSERT_TRUE(server.running()) << server.lastError();
    TestClient client(server.displayName());
    X11WindowManager windows(server.displayName());
    const Window window = client.create("Bare");

    EXPECT_TRUE(windows.windowExists("Bare"));
    EXPECT_TRUE(windows.closeWindow("Bare"));
    EXPECT_TRUE(client.waitFor([&] { return client.wasAskedToClose(window); }));
}

TEST(X11WindowManagerWithoutDisplay, AnswersNoWindowAndOneMonitor) {
    // Construction has to survive a failed connection, and the monitor count falls back to 1, not
    // 0.
    X11WindowManager windows(":987654");
    EXPECT_FALSE(windows.windowExists("KovraDine"));
    EXPECT_EQ(windows.monitorCount(), 1);
}

} // namespace
