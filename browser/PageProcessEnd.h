#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <webkit2/webkit2.h>

namespace kovra {

// A view's web process ended under it. Both programs say so on standard error
// (a dead page runs no script and would otherwise look alive), and show the
// error page where they do not load the page again.
class PageProcessEnd {
public:
    // "crashed", "ran out of memory", ... as the engine gives the reason.
    static const char* reasonText(WebKitWebProcessTerminationReason reason);
    // One diagnostic line: "COMPONENT: page process ended (REASON): URL".
    static void report(const char* component, WebKitWebView* view, WebKitWebProcessTerminationReason reason);
    // The error page for `url`, shown in the view.
    static void showErrorPage(WebKitWebView* view, const std::string& url);
};

// When the till loads its page again after the page's process ended: at once
// the first time, then after growing pauses, and not at all once the process
// has died too often in a row (the page then shows the error page). A page
// that ran long enough since its last reload starts a new row.
class PageReloadBackoff {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int reloadsInARow = 3;
    static constexpr std::chrono::seconds stableRun{60};

    // The pause before the next reload, or nothing when the till should stop
    // reloading.
    std::optional<std::chrono::milliseconds> nextReload(Clock::time_point now);
    // Once nextReload has refused: true the first time of the row, so that
    // the error page is shown once. The error page runs in a new page process
    // too; should that one end as well, showing it again would only start
    // another process to die, over and over.
    bool errorPageDue();

private:
    int m_reloads = 0;
    bool m_errorPageShown = false;
    std::optional<Clock::time_point> m_lastEnd;
};

} // namespace kovra
