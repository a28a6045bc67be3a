/*
 * Turns the watchdog's timeout into a repeating timer of the main loop, and lets the ready and
 * stopping messages each go out at most once, guarded by a flag.
 */
#include "till/shell/ServiceLifecycle.h"

#include <algorithm>
#include <chrono>

namespace kovra {

ServiceLifecycle::ServiceLifecycle(ServiceNotifier& notifier) : m_notifier(notifier) {
    const auto timeout = m_notifier.watchdogTimeout();
    if (!timeout)
        return;
    // Half the timeout, as sd_watchdog_enabled(3) advises: one late ping is
    // no reason to kill the till.
    const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(*timeout / 2);
    // A timeout under 2 ms halves to 0 in whole milliseconds; the minimum of 1 keeps the timer
    // from firing on every turn of the loop.
    m_watchdogTimer = g_timeout_add(
        static_cast<guint>(std::max<std::chrono::milliseconds::rep>(interval.count(), 1)),
        +[](gpointer notifier) -> gboolean {
            static_cast<ServiceNotifier*>(notifier)->watchdogPing();
            return G_SOURCE_CONTINUE;
        },
        &m_notifier);
}

ServiceLifecycle::~ServiceLifecycle() {
    ending();
}

void ServiceLifecycle::tillPageLoaded() {
    if (m_readySent)
        return;
    m_readySent = true;
    m_notifier.ready();
}

void ServiceLifecycle::ending() {
    // The destructor comes here again after an explicit call, so the id is zeroed to keep the
    // source from being removed twice.
    if (m_watchdogTimer)
        g_source_remove(m_watchdogTimer);
    m_watchdogTimer = 0;
    if (m_stoppingSent)
        return;
    m_stoppingSent = true;
    m_notifier.stopping();
}

} // namespace kovra
