#pragma once

#include "till/shell/BrowserEngine.h"
#include "till/shell/ConsoleLog.h"
#include "till/shell/DownloadSaver.h"
#include "till/shell/PageProcessEnd.h"
#include "till/shell/PopupPlacement.h"

#include <functional>
#include <gtk/gtk.h>
#include <vector>

namespace kovra {

// The one client of the till's browsers: the main browser and every popup the
// page opens. It places popups, names windows after their pages, writes the
// console log, shows the error page, keeps context menus away, and ends the
// main loop when the last browser has closed.
class TillClient {
public:
    static constexpr char startAddress[] = "file:///Plovia/assets/www/index.html";

    TillClient(BrowserEngine& engine, ConsoleLog& consoleLog, std::function<void()> quitMainLoop);
    ~TillClient();
    TillClient(const TillClient&) = delete;
    TillClient& operator=(const TillClient&) = delete;

    // Creates the main browser inside the main window and starts loading the
    // till page.
    WebKitWebView* createMainBrowser(GtkWindow* mainWindow);
    WebKitWebView* mainBrowser() const { return m_mainBrowser; }
    bool isClosing() const { return m_closing; }
    // The window asks the page first; beforeunload may refuse.
    void requestClose(WebKitWebView* browser);

private:
    struct Browser {
        WebKitWebView* view;
        GtkWidget* window;
    };

    void attach(WebKitWebView* view, GtkWidget* window);
    void browserClosed(GtkWidget* window);
    GtkWidget* windowOf(WebKitWebView* view) const;
    GtkWidget* createPopup(WebKitWebView* opener, WebKitNavigationAction* action);
    void showPopup(WebKitWebView* view);
    void placeAndShowPopup(WebKitWebView* view, const std::string& frameName);
    void closeBrowser(WebKitWebView* view);
    void renameWindow(WebKitWebView* view);
    bool showErrorPage(WebKitWebView* view, const char* failedUrl, GError* error);
    bool handleUserMessage(WebKitUserMessage* message);
    void pageFinishedLoading(WebKitWebView* view);
    void pageProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason);
    void reloadTillPage();

    BrowserEngine& m_engine;
    ConsoleLog& m_consoleLog;
    std::function<void()> m_quitMainLoop;
    DownloadSaver m_downloads;
    WebKitWebView* m_mainBrowser = nullptr;
    bool m_closing = false;
    bool m_printTaskMessageSent = false;
    PageReloadBackoff m_reloadBackoff;
    guint m_reloadTimer = 0;
    std::vector<Browser> m_browsers; // main first, then popups in creation order
};

} // namespace kovra
