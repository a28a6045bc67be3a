#pragma once

#include "till/shell/BrowserEngine.h"
#include "till/shell/DownloadSaver.h"

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace kovra {

// The one client of KovraDesk's browsers: the main window with the back-office
// site, and every window the site opens. It names windows after their pages
// and maximises them, reloads on F5, announces finished downloads, shows the
// error page, keeps context menus away, and ends the main loop when the last
// window has closed.
class DeskClient {
public:
    static constexpr char firstTitle[] = "KovraDine后台";

    DeskClient(BrowserEngine& engine, std::function<void()> quitMainLoop);
    DeskClient(const DeskClient&) = delete;
    DeskClient& operator=(const DeskClient&) = delete;

    // A framed window at (0, 0) of the primary monitor's size, loading `address`.
    void openMainWindow(const std::string& address);

private:
    struct Browser {
        WebKitWebView* view;
        GtkWidget* window;
    };

    WebKitWebView* createView(WebKitWebView* opener) const;
    GtkWidget* createWindow(WebKitWebView* view);
    void attach(WebKitWebView* view, GtkWidget* window);
    GtkWidget* windowOf(WebKitWebView* view) const;
    GtkWidget* createPopup(WebKitWebView* opener);
    void showPopup(WebKitWebView* view);
    void closeBrowser(WebKitWebView* view);
    void windowDestroyed(GtkWidget* window);
    void renameAndMaximise(WebKitWebView* view);
    bool showErrorPage(WebKitWebView* view, const char* failedUrl, GError* error);
    void pageProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason);

    BrowserEngine& m_engine;
    std::function<void()> m_quitMainLoop;
    DownloadSaver m_downloads;
    std::vector<Browser> m_browsers; // in creation order, the main one first
};

} // namespace kovra
