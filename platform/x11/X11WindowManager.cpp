/*
 * Finds a top-level X11 window by its exact title and asks it, or the window manager, to iconify,
 * close or maximise it; it also counts the monitors. Window operations go through withWindow,
 * which opens a Connection, runs findWindow and hands the match to a small action. The Connection
 * holds a process-wide lock and a swapped Xlib error handler for its whole life, so operations run
 * one at a time. Its destructor sends what is still queued and drops the errors, so true means
 * that the window was found, not that it obeyed.
 */
#include "platform/x11/X11WindowManager.h"

#include "platform/system/Diagnostics.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <array>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kovra {

namespace {

// Xlib's error handler is process-wide. A window can vanish between the moment
// it is listed and the moment its properties are read, and the default handler
// would end the whole process on the resulting BadWindow. While one of our
// connections is open its errors are ignored; errors of any other connection
// (GDK's, in the UI process) still go to the handler that was installed before.
std::mutex& connectionMutex() {
    static std::mutex mutex;
    return mutex;
}
// Both are written only with connectionMutex held. Were a second Connection to install the handler
// while the first is open, it would save ignoreOwnErrors as the previous handler, and a foreign
// error would make that function call itself without end.
Display* g_ownDisplay = nullptr;
XErrorHandler g_previousHandler = nullptr;

// Xlib ignores the result of an error handler; returning at all is what keeps the process running.
int ignoreOwnErrors(Display* display, XErrorEvent* event) {
    if (display == g_ownDisplay)
        return 0;
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

// This makes 4 MiB. readProperty sends a single request, so a longer property is cut there.
constexpr long propertyLengthLimit = 1 << 20; // in 32-bit units
constexpr long sourceIndicationPager = 2;     // EWMH: the request comes from a direct user action
constexpr long netWmStateAdd = 1;
constexpr int maximumSearchDepth = 8;

// m_lock is declared first, so it is taken before the display opens and released after the
// destructor body has closed it. A thread must not create a second Connection while it holds one,
// because std::mutex is not recursive.
class Connection {
public:
    // A failed open leaves the object empty instead of throwing. Callers test it as a bool first,
    // since root() and atom() need an open display.
    explicit Connection(const std::string& displayName) : m_lock(connectionMutex()) {
        m_display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
        if (!m_display) {
            diagnostic("window", "cannot open the X display");
            return;
        }
        g_ownDisplay = m_display;
        g_previousHandler = XSetErrorHandler(ignoreOwnErrors);
    }
    ~Connection() {
        if (!m_display)
            return;
        // Send every request and collect its errors while our handler is still in place.
        XSync(m_display, False);
        XSetErrorHandler(g_previousHandler);
        g_ownDisplay = nullptr;
        g_previousHandler = nullptr;
        XCloseDisplay(m_display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    explicit operator bool() const { return m_display != nullptr; }
    Display* display() const { return m_display; }
    Window root() const { return DefaultRootWindow(m_display); }
    // False makes the server create an atom it does not know yet, so callers need no case for a
    // missing one.
    Atom atom(const char* name) const { return XInternAtom(m_display, name, False); }

private:
    std::lock_guard<std::mutex> m_lock;
    Display* m_display = nullptr;
};

// One property value. Format 8 fills bytes and format 32 fills longs; format 16 leaves both empty,
// although items still holds the count.
struct Property {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    std::vector<unsigned char> bytes; // format 8
    std::vector<unsigned long> longs; // format 32 (Xlib hands them out as longs)
};

std::optional<Property> readProperty(const Connection& connection, Window window, Atom name, Atom type) {
    Property property;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(connection.display(), window, name, 0, propertyLengthLimit, False, type,
                           &property.type, &property.format, &property.items, &bytesAfter, &data) != Success)
        return std::nullopt;
    // Xlib returns Success for an absent property (type None) and for one of another type, so both
    // are told apart here. A buffer may have been allocated even then and is freed on this path
    // too.
    if (property.type == None || (type != AnyPropertyType && property.type != type)) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    if (data && property.format == 8)
        property.bytes.assign(data, data + property.items);
    else if (data && property.format == 32) {
        // On a 64-bit system each 32-bit item takes up an 8-byte long in this buffer; items counts
        // elements, not bytes.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        property.longs.assign(values, values + property.items);
    }
    if (data)
        XFree(data);
    return property;
}

// Latin-1 bytes equal their code points, so 0x80 to 0xFF take exactly two UTF-8 bytes. For 0xE9,
// 0xC0 | 0x03 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
std::string latin1ToUtf8(const unsigned char* text, size_t length) {
    std::string utf8;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

std::optional<std::string> legacyTitle(const Connection& connection, Window window) {
    XTextProperty text{};
    if (!XGetWMName(connection.display(), window, &text) || !text.value)
        return std::nullopt;
    std::optional<std::string> title;
    if (text.encoding == XA_STRING) {
        title = latin1ToUtf8(text.value, text.nitems);
    } else if (text.encoding == connection.atom("UTF8_STRING")) {
        title = std::string(reinterpret_cast<const char*>(text.value), text.nitems);
    } else {
        char** list = nullptr;
        int count = 0;
        // A negative result is a failure; a positive one counts characters that could not be
        // converted, and such a title is still used. The property can hold several strings, of
        // which the first is the title.
        if (Xutf8TextPropertyToTextList(connection.display(), &text, &list, &count) >= Success && list) {
            if (count > 0)
                title = std::string(list[0]);
            XFreeStringList(list);
        }
    }
    XFree(text.value);
    return title;
}

// A _NET_WM_NAME of type UTF8_STRING wins even when it is empty; WM_NAME is read only when there
// is none.
std::optional<std::string> windowTitle(const Connection& connection, Window window) {
    if (auto name =
            readProperty(connection, window, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING")))
        return std::string(name->bytes.begin(), name->bytes.end());
    return legacyTitle(connection, window);
}

// A window without a readable title matches nothing, not even an empty title.
bool titleIs(const Connection& connection, Window window, std::string_view title) {
    const std::optional<std::string> windowName = windowTitle(connection, window);
    return windowName && *windowName == title;
}

// XQueryTree lists children from the bottom of the stack to the top, so of several equal titles
// the lowest window comes first. A window that has vanished gives an empty list.
std::vector<Window> childrenOf(const Connection& connection, Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(connection.display(), window, &root, &parent, &children, &count))
        return {};
    std::vector<Window> result(children, children + count);
    if (children)
        XFree(children);
    return result;
}

// The presence of WM_STATE is enough; its content is not looked at, so iconified clients count as
// well.
bool hasWmState(const Connection& connection, Window window) {
    return readProperty(connection, window, connection.atom("WM_STATE"), AnyPropertyType).has_value();
}

// The client windows inside a frame are the ones that carry WM_STATE (ICCCM).
std::optional<Window> clientBelow(const Connection& connection, Window window, std::string_view title,
                                  int depth) {
    // findWindow starts at depth 1, so clients up to eight levels below a top-level window are
    // reached.
    if (depth > maximumSearchDepth)
        return std::nullopt;
    for (Window child : childrenOf(connection, window)) {
        if (hasWmState(connection, child)) {
            if (titleIs(connection, child, title))
                return child;
            // A client with another title ends this branch, as the windows inside a client are its
            // own parts.
            continue;
        }
        if (auto found = clientBelow(connection, child, title, depth + 1))
            return found;
    }
    return std::nullopt;
}

std::optional<Window> findWindow(const Connection& connection, std::string_view title) {
    const auto clients =
        readProperty(connection, connection.root(), connection.atom("_NET_CLIENT_LIST"), XA_WINDOW);
    if (clients) {
        for (unsigned long client : clients->longs) {
            if (titleIs(connection, client, title))
                return client;
        }
    }
    // Windows the window manager does not list: override-redirect ones, or all
    // of them when the window manager knows no EWMH (or there is none).
    for (Window topLevel : childrenOf(connection, connection.root())) {
        // The top-level window is tested before its descendants, which covers windows that have no
        // frame around them.
        if (titleIs(connection, topLevel, title))
            return topLevel;
        if (auto client = clientBelow(connection, topLevel, title, 1))
            return client;
    }
    return std::nullopt;
}

// target receives the event and about is the window it concerns. They are the same when a client
// is addressed directly and differ when the message goes to the root.
void sendClientMessage(const Connection& connection, Window target, Window about, Atom type,
                       const std::array<long, 5>& data, long eventMask) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (size_t i = 0; i < data.size(); ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(connection.display(), target, False, eventMask, &event);
}

// Requests about a managed window go to the root, where the window manager listens.
void sendToWindowManager(const Connection& connection, Window about, const char* type,
                         const std::array<long, 5>& data) {
    sendClientMessage(connection, connection.root(), about, connection.atom(type), data,
                      SubstructureRedirectMask | SubstructureNotifyMask);
}

// A window that sets no WM_PROTOCOLS counts as not supporting the request.
bool supportsDeleteWindow(const Connection& connection, Window window) {
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(connection.display(), window, &protocols, &count))
        return false;
    const Atom deleteWindow = connection.atom("WM_DELETE_WINDOW");
    bool supported = false;
    for (int i = 0; i < count; ++i)
        supported = supported || protocols[i] == deleteWindow;
    XFree(protocols);
    return supported;
}

// The action runs while the connection is open, so it must not keep the connection for later. A
// display that cannot be opened gives false, just like a title that is not found.
template <typename Action>
bool withWindow(const std::string& displayName, std::string_view title, Action action) {
    Connection connection(displayName);
    if (!connection)
        return false;
    const std::optional<Window> window = findWindow(connection, title);
    if (!window)
        return false;
    action(connection, *window);
    return true;
}

} // namespace

X11WindowManager::X11WindowManager(std::string displayName) : m_displayName(std::move(displayName)) {}

bool X11WindowManager::windowExists(std::string_view title) {
    return withWindow(m_displayName, title, [](const Connection&, Window) {});
}

bool X11WindowManager::minimizeWindow(std::string_view title) {
    return withWindow(m_displayName, title, [](const Connection& connection, Window window) {
        XIconifyWindow(connection.display(), window, DefaultScreen(connection.display()));
    });
}

bool X11WindowManager::closeWindow(std::string_view title) {
    return withWindow(m_displayName, title, [](const Connection& connection, Window window) {
        // An event sent with an empty mask goes to the client that created the window, so a client
        // that knows WM_DELETE_WINDOW is asked directly. For the others the window manager is
        // asked to do the closing.
        if (supportsDeleteWindow(connection, window)) {
            const long deleteWindow = static_cast<long>(connection.atom("WM_DELETE_WINDOW"));
            sendClientMessage(connection, window, window, connection.atom("WM_PROTOCOLS"),
                              {deleteWindow, CurrentTime, 0, 0, 0}, NoEventMask);
        } else {
            sendToWindowManager(connection, window, "_NET_CLOSE_WINDOW",
                                {CurrentTime, sourceIndicationPager, 0, 0, 0});
        }
    });
}

bool X11WindowManager::maximizeWindow(std::string_view title) {
    return withWindow(m_displayName, title, [](const Connection& connection, Window window) {
        const long vertical = static_cast<long>(connection.atom("_NET_WM_STATE_MAXIMIZED_VERT"));
        const long horizontal = static_cast<long>(connection.atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
        // One message can carry two states, so both directions change together. Adding leaves an
        // already maximised window as it is, where a toggle would restore it.
        sendToWindowManager(connection, window, "_NET_WM_STATE",
                            {netWmStateAdd, vertical, horizontal, sourceIndicationPager, 0});
        // Mapping an iconified client returns it to the normal state (ICCCM);
        // activating it brings it to the front, as a maximised window is shown.
        XMapRaised(connection.display(), window);
        sendToWindowManager(connection, window, "_NET_ACTIVE_WINDOW",
                            {sourceIndicationPager, CurrentTime, 0, 0, 0});
    });
}

int X11WindowManager::monitorCount() {
    Connection connection(m_displayName);
    if (!connection)
        return 1;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // XRRGetMonitors needs RandR 1.5: version 1.4 ends here with 1, while 1.5 goes on. The
    // extension must be known to exist before its version is asked.
    if (!XRRQueryExtension(connection.display(), &eventBase, &errorBase) ||
        !XRRQueryVersion(connection.display(), &major, &minor) || major < 1 || (major == 1 && minor < 5))
        return 1;
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* monitors = XRRGetMonitors(connection.display(), connection.root(), True, &count);
    if (monitors)
        XRRFreeMonitors(monitors);
    return count > 0 ? count : 1;
}

} // namespace kovra
