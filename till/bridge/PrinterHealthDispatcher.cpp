#include "till/bridge/PrinterHealthDispatcher.h"

#include "till/bridge/PrinterStatusEvent.h"

#include <algorithm>

namespace kovra {

PrinterHealthDispatcher::~PrinterHealthDispatcher() {
    std::lock_guard lock(m_mutex);
    if (m_deliverySource)
        g_source_remove(m_deliverySource);
}

void PrinterHealthDispatcher::printerHealthChanged(const PrinterHealthReport& report) {
    std::lock_guard lock(m_mutex);
    const auto same =
        std::find_if(m_queue.begin(), m_queue.end(), [&report](const PrinterHealthReport& queued) {
            return queued.printer == report.printer;
        });
    if (same != m_queue.end())
        *same = report;
    else
        m_queue.push_back(report);
    if (m_deliverySource)
        return;
    // Always through the main loop, even from the main thread itself: a
    // report noticed inside a page call (under the DeviceLock) must not run
    // the page's listeners, which may call the devices again, there.
    m_deliverySource = g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer self) -> gboolean {
            static_cast<PrinterHealthDispatcher*>(self)->deliverQueued();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void PrinterHealthDispatcher::deliverQueued() {
    std::vector<PrinterHealthReport> reports;
    {
        std::lock_guard lock(m_mutex);
        m_deliverySource = 0;
        reports.swap(m_queue);
    }
    for (const PrinterHealthReport& report : reports)
        deliver(report);
}

void PrinterHealthDispatcher::tillPageReady() {
    if (!m_tillPage())
        return;
    auto waiting = std::move(m_waitingForPage);
    m_waitingForPage.clear();
    for (const auto& entry : waiting)
        deliver(entry.second);
}

void PrinterHealthDispatcher::deliver(const PrinterHealthReport& report) {
    WebKitWebPage* page = m_tillPage();
    if (!page) {
        m_waitingForPage.insert_or_assign(report.printer, report);
        return;
    }
    // Only the main frame's document, and only in the till's main window:
    // a frame or a popup (the customer display) must not cancel the
    // cashier's notice.
    // Marked deprecated, but a web-process module has no other way to a
    // page's main frame outside the frame signals.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, m_bridgeWorld);
    const bool cancelled = PrinterStatusEvent::dispatch(context, report);
    // The listeners may have navigated or closed the page.
    page = m_tillPage();
    if (!page)
        return;
    webkit_web_page_send_message_to_view(
        page,
        webkit_user_message_new(BridgeProtocol::printerHealth,
                                BridgeProtocol::packPrinterHealth(messageOf(report, cancelled))),
        nullptr, nullptr, nullptr);
}

BridgeProtocol::PrinterHealthMessage PrinterHealthDispatcher::messageOf(const PrinterHealthReport& report,
                                                                        bool cancelled) {
    BridgeProtocol::PrinterHealthMessage message{.printer = report.printer,
                                                 .online = report.condition.online,
                                                 .reasons = report.condition.reasons,
                                                 .waiting = report.waiting,
                                                 .tickets = {},
                                                 .journalProblem = report.journalProblem,
                                                 .cancelled = cancelled};
    for (const JournalTicketSummary& ticket : report.tickets)
        message.tickets.push_back({ticket.id, ticket.state, ticket.firstLine, ticket.ageSeconds});
    return message;
}

} // namespace kovra
