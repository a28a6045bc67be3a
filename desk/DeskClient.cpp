#include "desk/DeskClient.h"

#include "desk/ReloadKey.h"
#include "platform/Diagnostics.h"
#include "platform/X11WindowManager.h"
#include "till/shell/ErrorPage.h"
#include "till/shell/LoadError.h"
#include "till/shell/PageProcessEnd.h"
#include "till/shell/PrimaryMonitor.h"

#include <algorithm>

namespace kovra {

namespace {

// A popup whose page asks for no size.
constexpr int popupDefaultWidth = 800;
constexpr int popupDefaultHeight = 600;

gboolean suppressContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
}

// The window asks its page first: beforeunload may keep it open. When the page
// agrees, the view's "close" destroys the window.
gboolean askPageToClose(GtkWidget*, GdkEvent*, WebKitWebView* view) {
    webkit_web_view_try_close(view);
    return TRUE;
}

} // namespace

DeskClient::DeskClient(BrowserEngine& engine, std::function<void()> quitMainLoop)
    : m_engine(engine), m_quitMainLoop(std::move(quitMainLoop)),
      m_downloads(DownloadSaver::userFolder(G_USER_DIRECTORY_DOWNLOAD, "Downloads"),
                  DownloadSaver::Completion::Announce) {
    m_downloads.watch(m_engine.context());
}

void DeskClient::openMainWindow(const std::string& address) {
    WebKitWebView* view = createView(nullptr);
    GtkWidget* widget = createWindow(view);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, firstTitle);
    const ScreenSize screen = primaryMonitorSize();
    gtk_window_set_default_size(window, screen.width, screen.height);
    gtk_window_move(window, 0, 0);
    gtk_widget_show_all(widget);
    gtk_widget_grab_focus(GTK_WIDGET(view));
    webkit_web_view_load_uri(view, address.c_str());
}

WebKitWebView* DeskClient::createView(WebKitWebView* opener) const {
    // User content of its own, so that the focus reports name their view.
    g_autoptr(WebKitUserContentManager) userContent = m_engine.createUserContentManager();
    return opener ? m_engine.createRelatedView(opener, userContent) : m_engine.createView(userContent);
}

GtkWidget* DeskClient::createWindow(WebKitWebView* view) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(askPageToClose), view);
    attach(view, window);
    return window;
}

void DeskClient::attach(WebKitWebView* view, GtkWidget* window) {
    m_browsers.push_back({view, window});
    ReloadKey::attach(window, view);
    g_signal_connect(view, "create",
                     G_CALLBACK(+[](WebKitWebView* opener, WebKitNavigationAction*, DeskClient* client) {
                         return client->createPopup(opener);
                     }),
                     this);
    g_signal_connect(view, "ready-to-show",
                     G_CALLBACK(+[](WebKitWebView* popup, DeskClient* client) { client->showPopup(popup); }),
                     this);
    g_signal_connect(
        view, "close",
        G_CALLBACK(+[](WebKitWebView* browser, DeskClient* client) { client->closeBrowser(browser); }), this);
    g_signal_connect(view, "notify::title",
                     G_CALLBACK(+[](WebKitWebView* browser, GParamSpec*, DeskClient* client) {
                         client->renameAndMaximise(browser);
                     }),
                     this);
    g_signal_connect(view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView* browser, WebKitLoadEvent, const char* failedUrl,
                                    GError* error, DeskClient* client) -> gboolean {
                         return client->showErrorPage(browser, failedUrl, error);
                     }),
                     this);
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* browser, WebKitWebProcessTerminationReason reason,
                                    DeskClient* client) { client->pageProcessEnded(browser, reason); }),
                     this);
    g_signal_connect(view, "context-menu", G_CALLBACK(suppressContextMenu), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* destroyed, DeskClient* client) {
                         client->windowDestroyed(destroyed);
                     }),
                     this);
}

GtkWidget* DeskClient::windowOf(WebKitWebView* view) const {
    const auto found = std::find_if(m_browsers.begin(), m_browsers.end(),
                                    [view](const Browser& b) { return b.view == view; });
    return found == m_browsers.end() ? nullptr : found->window;
}

GtkWidget* DeskClient::createPopup(WebKitWebView* opener) {
    WebKitWebView* popup = createView(opener);
    createWindow(popup);
    return GTK_WIDGET(popup);
}

void DeskClient::showPopup(WebKitWebView* view) {
    GtkWidget* widget = windowOf(view);
    if (!widget)
        return;
    GtkWindow* window = GTK_WINDOW(widget);
    // Where and how large the page asked for in window.open, if it did.
    GdkRectangle geometry{0, 0, 0, 0};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    gtk_window_set_default_size(window, geometry.width > 0 ? geometry.width : popupDefaultWidth,
                                geometry.height > 0 ? geometry.height : popupDefaultHeight);
    if (geometry.x != 0 || geometry.y != 0)
        gtk_window_move(window, geometry.x, geometry.y);
    const char* title = webkit_web_view_get_title(view);
    if (title && *title)
        gtk_window_set_title(window, title);
    gtk_widget_show_all(widget);
    gtk_widget_grab_focus(GTK_WIDGET(view));
}

void DeskClient::closeBrowser(WebKitWebView* view) {
    if (GtkWidget* window = windowOf(view))
        gtk_widget_destroy(window);
}

void DeskClient::windowDestroyed(GtkWidget* window) {
    const auto found = std::find_if(m_browsers.begin(), m_browsers.end(),
                                    [window](const Browser& b) { return b.window == window; });
    if (found == m_browsers.end())
        return;
    m_browsers.erase(found);
    if (m_browsers.empty() && m_quitMainLoop)
        m_quitMainLoop();
}

void DeskClient::renameAndMaximise(WebKitWebView* view) {
    GtkWidget* window = windowOf(view);
    const char* title = webkit_web_view_get_title(view);
    // A page between titles (a new load starting) has none; a window with no
    // name would make the search below maximise any untitled window.
    if (!window || !title || !*title)
        return;
    gtk_window_set_title(GTK_WINDOW(window), title);
    // The search runs on a connection of its own: the new name must have
    // reached the X server before it looks.
    gdk_display_sync(gtk_widget_get_display(window));
    // The first top-level window of that title, whichever program it
    // belongs to: normally this one, as the page has just named it.
    X11WindowManager().maximizeWindow(title);
}

bool DeskClient::showErrorPage(WebKitWebView* view, const char* failedUrl, GError* error) {
    const LoadError loadError = LoadError::fromGError(error);
    if (loadError.code == ErrorPage::aborted)
        return true;
    const std::string url = failedUrl ? failedUrl : "";
    diagnostic("desk",
               "error page for " + url + ": " + loadError.name + " (" + std::to_string(loadError.code) + ")");
    const std::string page = ErrorPage::html(url, loadError.name, loadError.code);
    webkit_web_view_load_alternate_html(view, page.c_str(), url.c_str(), nullptr);
    return true;
}

void DeskClient::pageProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason) {
    PageProcessEnd::report("desk", view, reason);
    // As for a server that cannot be reached: the error page, and F5 to try
    // again. The site may hold a half-filled form, which a reload of its own
    // accord would throw away.
    const char* uri = webkit_web_view_get_uri(view);
    PageProcessEnd::showErrorPage(view, uri ? uri : "");
}

} // namespace kovra
