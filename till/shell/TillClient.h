#pragma once

#include "browser/BrowserEngine.h"
#include "browser/BrowserWindows.h"
#include "browser/DownloadSaver.h"
#include "browser/PageProcessEnd.h"
#include "browser/PopupPlacement.h"
#include "till/bridge/BridgeProtocol.h"
#include "till/shell/ConsoleLog.h"
#include "till/shell/TillPagePolicy.h"

#include <functional>
#include <gtk/gtk.h>

namespace kovra {

// The one client of the till's browsers: the main browser and every popup the
// page opens. It places popups, names windows after their pages, writes the
// console log and shows the error page; its browser windows keep context menus
// away and end the main loop when the last one has closed.
class TillClient final : private BrowserWindows::Client {
public:
    static constexpr char startAddress[] = "file:///Plovia/assets/www/index.html";
    // The start address's folder: every file under it is the till's own.
    static constexpr char pageFolder[] = "/Plovia/assets/www";

    TillClient(BrowserEngine& engine, ConsoleLog& consoleLog, DocumentTrust trust,
               std::function<void()> quitMainLoop);
    ~TillClient() override;
    TillClient(const TillClient&) = delete;
    TillClient& operator=(const TillClient&) = delete;

    // Creates the main browser in the main window (inside `holder`, one of
    // the window's containers) and starts loading the till page.
    WebKitWebView* createMainBrowser(GtkWindow* mainWindow, GtkContainer* holder);
    // Who hears the till page's printer health reports (the main window's
    // notice); set before the page loads.
    void onPrinterHealth(std::function<void(const BridgeProtocol::PrinterHealthMessage&)> handler) {
        m_printerHealthHandler = std::move(handler);
    }
    // Who hears that the main browser finished loading a page (the till page,
    // or the error page in its place); set before the page loads.
    void onMainPageLoaded(std::function<void()> handler) { m_mainPageLoadedHandler = std::move(handler); }
    // Who hears that the till page's process ended: what it reported of the
    // printers no longer holds (the next process reports them again).
    void onPrinterHealthLost(std::function<void()> handler) {
        m_printerHealthLostHandler = std::move(handler);
    }
    // The cashier's answer to the notice, for the till page's print journal.
    void sendJournalAction(const BridgeProtocol::JournalAction& action);
    WebKitWebView* mainBrowser() const { return m_mainBrowser; }
    bool isClosing() const { return m_closing; }
    // The window asks the page first; beforeunload may refuse.
    void requestClose(WebKitWebView* browser);

private:
    void attach(WebKitWebView* view, GtkWidget* window);
    GtkWidget* openWithoutOpener(WebKitNavigationAction* action);
    void placeAndShowPopup(WebKitWebView* view, const std::string& frameName);
    bool handleUserMessage(WebKitWebView* view, WebKitUserMessage* message);
    void pageFinishedLoading(WebKitWebView* view);
    void reloadTillPage();

    GtkWidget* createPopup(WebKitWebView* opener, WebKitNavigationAction* action) override;
    void showPopup(WebKitWebView* view) override;
    void titleChanged(WebKitWebView* view, GtkWindow* window) override;
    bool loadFailed(WebKitWebView* view, const char* failedUrl, GError* error) override;
    void pageProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason) override;
    void pageClosed(WebKitWebView* view) override;
    void browserGone(WebKitWebView* view) override;

    BrowserEngine& m_engine;
    ConsoleLog& m_consoleLog;
    TillPagePolicy m_policy;
    DownloadSaver m_downloads;
    WebKitWebView* m_mainBrowser = nullptr;
    bool m_closing = false;
    bool m_printTaskMessageSent = false;
    std::function<void(const BridgeProtocol::PrinterHealthMessage&)> m_printerHealthHandler;
    std::function<void()> m_mainPageLoadedHandler;
    std::function<void()> m_printerHealthLostHandler;
    PageReloadBackoff m_reloadBackoff;
    guint m_reloadTimer = 0;
    BrowserWindows m_windows; // main first, then popups in creation order
};

} // namespace kovra
