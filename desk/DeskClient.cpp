#include "desk/DeskClient.h"

#include "browser/ErrorPage.h"
#include "browser/LoadError.h"
#include "browser/PageProcessEnd.h"
#include "browser/PrimaryMonitor.h"
#include "desk/ReloadKey.h"
#include "platform/system/Diagnostics.h"
#include "platform/x11/X11WindowManager.h"

#include <algorithm>

namespace kovra {

namespace {

// A popup whose page asks for no size.
constexpr int popupDefaultWidth = 800;
constexpr int popupDefaultHeight = 600;

} // namespace

DeskClient::DeskClient(BrowserEngine& engine, std::function<void()> quitMainLoop)
    : m_engine(engine), m_downloads(DownloadSaver::userFolder(G_USER_DIRECTORY_DOWNLOAD, "Downloads"),
                                    DownloadSaver::Completion::Announce),
      m_windows(*this, std::move(quitMainLoop)) {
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
    GtkWidget* window = BrowserWindows::newWindow(view);
    m_windows.attach(view, window);
    ReloadKey::attach(window, view);
    return window;
}

GtkWidget* DeskClient::createPopup(WebKitWebView* opener, WebKitNavigationAction*) {
    WebKitWebView* popup = createView(opener);
    createWindow(popup);
    return GTK_WIDGET(popup);
}

void DeskClient::showPopup(WebKitWebView* view) {
    GtkWidget* widget = m_windows.windowOf(view);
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

void DeskClient::titleChanged(WebKitWebView* view, GtkWindow* window) {
    const char* title = webkit_web_view_get_title(view);
    // A page between titles (a new load starting) has none; a window with no
    // name would make the search below maximise any untitled window.
    if (!title || !*title)
        return;
    gtk_window_set_title(window, title);
    // A popup's page may name itself before "ready-to-show" has mapped its
    // window, and a window manager ignores a maximise request for a window
    // that is not mapped: such a window maps maximised instead.
    if (!gtk_widget_get_mapped(GTK_WIDGET(window)))
        gtk_window_maximize(window);
    // The search runs on a connection of its own: the new name must have
    // reached the X server before it looks.
    gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window)));
    // The first top-level window of that title, whichever program it
    // belongs to: normally this one, as the page has just named it.
    X11WindowManager().maximizeWindow(title);
}

bool DeskClient::loadFailed(WebKitWebView* view, const char* failedUrl, GError* error) {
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
