/*
 * Reports a page process that has ended and decides whether its page may load again.
 * PageReloadBackoff keeps the state of one row of ends, and nextReload must hear of each end
 * before errorPageDue is asked.
 */
#include "browser/PageProcessEnd.h"

#include "browser/ErrorPage.h"
#include "platform/system/Diagnostics.h"

#include <array>
#include <utility>

namespace kovra {

namespace {

// The engine gives no network error for a dead page; this is its generic
// failure, which the error page shows with the till's address.
constexpr int failedCode = -2;
constexpr char failedName[] = "ERR_FAILED";

} // namespace

const char* PageProcessEnd::reasonText(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        return "terminated by the program";
    }
    return "ended";
}

void PageProcessEnd::report(const char* component, WebKitWebView* view,
                            WebKitWebProcessTerminationReason reason) {
    // Null when the view has no address; the line then ends with an empty one.
    const char* uri = webkit_web_view_get_uri(view);
    diagnostic(DiagnosticLevel::Error, component,
               std::string("page process ended (") + reasonText(reason) + "): " + (uri ? uri : ""));
}

void PageProcessEnd::showErrorPage(WebKitWebView* view, const std::string& url) {
    const std::string page = ErrorPage::html(url, failedName, failedCode);
    // With `url` as the content address, a reload tries the failed page again.
    webkit_web_view_load_alternate_html(view, page.c_str(), url.c_str(), nullptr);
}

std::optional<std::chrono::milliseconds> PageReloadBackoff::nextReload(Clock::time_point now) {
    // Measured between ends, so the pause counts too: exactly 60 s after the last end already
    // starts a new row.
    if (m_lastEnd && now - *m_lastEnd >= stableRun) {
        m_reloads = 0;
        m_errorPageShown = false;
    }
    m_lastEnd = now;
    static constexpr std::array<std::chrono::milliseconds, reloadsInARow> pauses{
        std::chrono::milliseconds(0), std::chrono::milliseconds(2000), std::chrono::milliseconds(5000)};
    if (m_reloads >= reloadsInARow)
        return std::nullopt;
    // Ends at 0, 10, 20 and 30 s give 0, 2000 and 5000 ms, then nothing.
    return pauses[m_reloads++];
}

bool PageReloadBackoff::errorPageDue() {
    // Stays false until nextReload starts a new row.
    return !std::exchange(m_errorPageShown, true);
}

} // namespace kovra
