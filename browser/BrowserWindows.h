#pragma once

#include <functional>
#include <gtk/gtk.h>
#include <vector>
#include <webkit2/webkit2.h>

namespace kovra {

// The browsers of one program and their windows, and the engine signals that
// every one of them answers the same way in both programs. A program's client
// implements the events whose answers differ (popups, titles, load errors, a
// page process that ended) and connects any signals of its own after attach().
// The registry ends the program's main loop when its last window has gone.
class BrowserWindows {
public:
    class Client {
    public:
        virtual ~Client() = default;
        // The engine's "create": the new view, already attached to a window.
        virtual GtkWidget* createPopup(WebKitWebView* opener, WebKitNavigationAction* action) = 0;
        virtual void showPopup(WebKitWebView* view) = 0;
        virtual void titleChanged(WebKitWebView* view, GtkWindow* window) = 0;
        // True when the failure was answered (an error page, or nothing to show).
        virtual bool loadFailed(WebKitWebView* view, const char* failedUrl, GError* error) = 0;
        virtual void pageProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason) = 0;
        // The page closed itself (window.close, or it agreed to a close
        // request); its window goes next.
        virtual void pageClosed(WebKitWebView*) {}
        // The window of `view` has gone; the view goes with it.
        virtual void browserGone(WebKitWebView*) {}
    };

    BrowserWindows(Client& client, std::function<void()> quitMainLoop)
        : m_client(client), m_quitMainLoop(std::move(quitMainLoop)) {}
    BrowserWindows(const BrowserWindows&) = delete;
    BrowserWindows& operator=(const BrowserWindows&) = delete;

    // A new top-level window holding `view`, whose close button asks the page
    // first: beforeunload may keep it open. Not yet attached or shown.
    static GtkWidget* newWindow(WebKitWebView* view);

    // Registers the pair and connects the shared signals.
    void attach(WebKitWebView* view, GtkWidget* window);
    GtkWidget* windowOf(WebKitWebView* view) const;
    // Destroys the window of `view`, if it still has one.
    void close(WebKitWebView* view);

private:
    struct Browser {
        WebKitWebView* view;
        GtkWidget* window;
    };

    void windowDestroyed(GtkWidget* window);

    Client& m_client;
    std::function<void()> m_quitMainLoop;
    std::vector<Browser> m_browsers; // in creation order, the main one first
};

} // namespace kovra
