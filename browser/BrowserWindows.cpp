/*
 * Pairs each web view with its top-level window and passes the signals of both to the program's
 * client. A close button leads to a question to the page; its consent arrives as the view's
 * "close", which destroys the window, and the window's "destroy" then drops the pair and may end
 * the main loop. The handlers hold bare pointers to the registry and the client, so both must
 * outlive the attached views and windows.
 */
#include "browser/BrowserWindows.h"

#include <algorithm>

namespace kovra {

namespace {

// Neither program offers the engine's menu: "reload", "back" or "inspect"
// would only confuse a till or a back office.
gboolean suppressContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
}

// When the page agrees, the view's "close" destroys the window.
gboolean askPageToClose(GtkWidget*, GdkEvent*, WebKitWebView* view) {
    webkit_web_view_try_close(view);
    // TRUE stops GTK's default answer, which would destroy the window before the page has decided.
    return TRUE;
}

} // namespace

GtkWidget* BrowserWindows::newWindow(WebKitWebView* view) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // This handler just asks. The answer is handled by the "close" signal that attach() connects,
    // so until then nothing here closes the window.
    g_signal_connect(window, "delete-event", G_CALLBACK(askPageToClose), view);
    return window;
}

void BrowserWindows::attach(WebKitWebView* view, GtkWidget* window) {
    // Recorded before the signals are connected, so that every handler can already find the
    // window.
    m_browsers.push_back({view, window});
    g_signal_connect(view, "create",
                     G_CALLBACK(+[](WebKitWebView* opener, WebKitNavigationAction* action, Client* client) {
                         return client->createPopup(opener, action);
                     }),
                     &m_client);
    g_signal_connect(view, "ready-to-show",
                     G_CALLBACK(+[](WebKitWebView* popup, Client* client) { client->showPopup(popup); }),
                     &m_client);
    // The client hears of it first, while windowOf() still finds the window; close() then removes
    // the pair.
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* browser, BrowserWindows* windows) {
                         windows->m_client.pageClosed(browser);
                         windows->close(browser);
                     }),
                     this);
    g_signal_connect(view, "notify::title",
                     G_CALLBACK(+[](WebKitWebView* browser, GParamSpec*, BrowserWindows* windows) {
                         if (GtkWidget* found = windows->windowOf(browser))
                             windows->m_client.titleChanged(browser, GTK_WINDOW(found));
                     }),
                     this);
    // TRUE tells WebKit that the failure is dealt with and keeps its own error page away.
    g_signal_connect(
        view, "load-failed",
        G_CALLBACK(+[](WebKitWebView* browser, WebKitLoadEvent, const char* failedUrl, GError* error,
                       Client* client) -> gboolean { return client->loadFailed(browser, failedUrl, error); }),
        &m_client);
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* browser, WebKitWebProcessTerminationReason reason,
                                    Client* client) { client->pageProcessEnded(browser, reason); }),
                     &m_client);
    g_signal_connect(view, "context-menu", G_CALLBACK(suppressContextMenu), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* destroyed, BrowserWindows* windows) {
                         windows->windowDestroyed(destroyed);
                     }),
                     this);
}

GtkWidget* BrowserWindows::windowOf(WebKitWebView* view) const {
    const auto found = std::find_if(m_browsers.begin(), m_browsers.end(),
                                    [view](const Browser& browser) { return browser.view == view; });
    return found == m_browsers.end() ? nullptr : found->window;
}

// gtk_widget_destroy emits "destroy" before it returns, so windowDestroyed() has run by then and
// the pair is gone. A view without a pair is ignored.
void BrowserWindows::close(WebKitWebView* view) {
    if (GtkWidget* window = windowOf(view))
        gtk_widget_destroy(window);
}

void BrowserWindows::windowDestroyed(GtkWidget* window) {
    const auto found = std::find_if(m_browsers.begin(), m_browsers.end(),
                                    [window](const Browser& browser) { return browser.window == window; });
    if (found == m_browsers.end())
        return;
    // Copied out because erasing invalidates `found`. The pair goes before the client is told, so
    // a client that calls close() for this view from browserGone() finds nothing to destroy again.
    WebKitWebView* view = found->view;
    m_browsers.erase(found);
    m_client.browserGone(view);
    // Checked after browserGone(), so a window the client attaches there keeps the program
    // running. With two windows, closing the first leaves one pair and the loop goes on, even if
    // that was the main one. An empty function is skipped, since calling it would throw.
    if (m_browsers.empty() && m_quitMainLoop)
        m_quitMainLoop();
}

} // namespace kovra
