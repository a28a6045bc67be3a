#pragma once

#include "browser/BrowserEngine.h"
#include "browser/BrowserWindows.h"
#include "browser/DownloadSaver.h"

#include <functional>
#include <gtk/gtk.h>
#include <string>

namespace kovra {

// The one client of KovraDesk's browsers: the main window with the back-office
// site, and every window the site opens. It names windows after their pages
// and maximises them, reloads on F5, announces finished downloads and shows
// the error page; its browser windows keep context menus away and end the
// main loop when the last one has closed.
class DeskClient final : private BrowserWindows::Client {
public:
    static constexpr char firstTitle[] = "KovraDine后台";

    DeskClient(BrowserEngine& engine, std::function<void()> quitMainLoop);
    DeskClient(const DeskClient&) = delete;
    DeskClient& operator=(const DeskClient&) = delete;

    // A framed window at (0, 0) of the primary monitor's size, loading `address`.
    void openMainWindow(const std::string& address);

private:
    WebKitWebView* createView(WebKitWebView* opener) const;
    GtkWidget* createWindow(WebKitWebView* view);

    GtkWidget* createPopup(WebKitWebView* opener, WebKitNavigationAction* action) override;
    void showPopup(WebKitWebView* view) override;
    void titleChanged(WebKitWebView* view, GtkWindow* window) override;
    bool loadFailed(WebKitWebView* view, const char* failedUrl, GError* error) override;
    void pageProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason) override;

    BrowserEngine& m_engine;
    DownloadSaver m_downloads;
    BrowserWindows m_windows;
};

} // namespace kovra
