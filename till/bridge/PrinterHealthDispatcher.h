#pragma once

#include "till/bridge/BridgeProtocol.h"
#include "till/print-tasks/PrinterHealthReport.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include <webkit2/webkit-web-extension.h>

namespace kovra {

// Carries printer health reports from whichever thread noticed them to the
// web process's main thread, where the till page hears of them first (its
// "kovraprinterstatus" event) and the UI process then shows the cashier's
// notice, unless the page cancelled the event to tell the cashier itself.
class PrinterHealthDispatcher final : public PrinterHealthListener {
public:
    // tillPage: the page of the till's main window while its main frame holds
    // a till document, else null. Reports that come while there is none wait
    // (the latest of each printer) for tillPageReady().
    PrinterHealthDispatcher(WebKitScriptWorld* bridgeWorld, std::function<WebKitWebPage*()> tillPage)
        : m_bridgeWorld(bridgeWorld), m_tillPage(std::move(tillPage)) {}
    ~PrinterHealthDispatcher() override;
    PrinterHealthDispatcher(const PrinterHealthDispatcher&) = delete;
    PrinterHealthDispatcher& operator=(const PrinterHealthDispatcher&) = delete;

    // Any thread.
    void printerHealthChanged(const PrinterHealthReport& report) override;
    // Main thread: the till page has loaded; what waited for it is told now.
    void tillPageReady();

    static BridgeProtocol::PrinterHealthMessage messageOf(const PrinterHealthReport& report, bool cancelled);

private:
    void deliverQueued();
    void deliver(const PrinterHealthReport& report);

    WebKitScriptWorld* m_bridgeWorld;
    std::function<WebKitWebPage*()> m_tillPage;

    std::mutex m_mutex;
    // In order of arrival, one per printer: a printer that changes again
    // before the main thread came round replaces its own waiting report, so
    // a busy main thread costs no more than one report per printer.
    std::vector<PrinterHealthReport> m_queue;
    guint m_deliverySource = 0;

    // Main thread only.
    std::map<std::string, PrinterHealthReport> m_waitingForPage;
};

} // namespace kovra
