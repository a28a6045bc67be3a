/*
 * Lists the print queues a page may choose from, starting the print scheduler first if it does not
 * answer. listPrinters asks ensureSchedulerAvailable, which starts the service when needed and
 * then hands over to waitForScheduler; only after a true answer are the queue names read and
 * filtered. The failed steps differ in their diagnostics, but the user sees the same message box
 * for them.
 */
#include "till/printer/PrinterListing.h"

#include "platform/system/Diagnostics.h"

#include <string>
#include <thread>

namespace kovra {

namespace {

constexpr std::string_view component = "printers";
constexpr std::chrono::milliseconds pollInterval{200};

} // namespace

bool PrinterListing::isListed(std::string_view printerName) {
    // The match is case sensitive and finds the word anywhere in the name: "Office Fax" is
    // dropped, "fax-2" stays.
    return printerName.find("Microsoft") == std::string_view::npos &&
           printerName.find("Fax") == std::string_view::npos;
}

std::vector<std::string> PrinterListing::listPrinters() {
    if (!ensureSchedulerAvailable()) {
        m_messageBox.show(caption, failureText);
        return {};
    }
    std::vector<std::string> listed;
    // A query that returns no value counts as no queues, so the list is then empty without a
    // message box.
    for (std::string& name : m_queues.printerNames().value_or(std::vector<std::string>{})) {
        if (isListed(name))
            listed.push_back(std::move(name));
    }
    return listed;
}

// The diagnostic texts are the ones service engineers know from the till's
// debug output; each names the step that failed.
bool PrinterListing::ensureSchedulerAvailable() {
    if (m_queues.schedulerAvailable())
        return true;
    switch (m_services.ensureRunning(unit)) {
    case ServiceStart::AlreadyRunning:
        // Running, starting or stopping: nothing this call can change.
        return true;
    case ServiceStart::Started:
        return waitForScheduler();
    case ServiceStart::ManagerUnreachable:
        diagnostic(component, "openSCManagererror");
        return false;
    case ServiceStart::ServiceUnknown:
        diagnostic(component, "Openspoolererron。");
        return false;
    case ServiceStart::StateUnreadable:
        diagnostic(component, "GetServicestateerror。");
        return false;
    case ServiceStart::StartRefused:
        diagnostic(component, "startserviceerror。");
        return false;
    }
    return false;
}

bool PrinterListing::waitForScheduler() {
    const auto deadline = std::chrono::steady_clock::now() + m_startBound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (m_queues.schedulerAvailable())
            return true;
        std::this_thread::sleep_for(pollInterval);
    }
    // The last sleep can run past the deadline, so one more check catches a scheduler that came up
    // during it; with a bound of 0 it is the only check.
    if (m_queues.schedulerAvailable())
        return true;
    diagnostic(component, "the print scheduler was started but did not answer within " +
                              std::to_string(m_startBound.count()) + " ms");
    return false;
}

} // namespace kovra
