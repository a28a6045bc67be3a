#pragma once

#include "platform/system/ServiceNotifier.h"

#include <glib.h>

namespace kovra {

// What the UI process tells the service manager that runs it, when one does:
// ready once the till page has first loaded, alive for as long as the GTK
// main loop turns (a ping at half the watchdog's timeout, from a timer of
// that loop, so a hung user interface stops them and gets restarted), and
// stopping when the till ends.
class ServiceLifecycle {
public:
    // Starts the pings; the main loop runs them.
    explicit ServiceLifecycle(ServiceNotifier& notifier);
    // Says the till is stopping, if it has not said so yet.
    ~ServiceLifecycle();
    ServiceLifecycle(const ServiceLifecycle&) = delete;
    ServiceLifecycle& operator=(const ServiceLifecycle&) = delete;

    // Every time the till page finished loading; only the first one counts.
    void tillPageLoaded();
    // The main loop has ended: no more pings, the till is going.
    void ending();

private:
    ServiceNotifier& m_notifier;
    guint m_watchdogTimer = 0;
    bool m_readySent = false;
    bool m_stoppingSent = false;
};

} // namespace kovra
