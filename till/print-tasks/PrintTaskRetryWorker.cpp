#include "till/print-tasks/PrintTaskRetryWorker.h"

#include "platform/system/Diagnostics.h"
#include "till/print-tasks/PrintJournal.h"
#include "till/print-tasks/PrintTaskRunner.h"
#include "till/print-tasks/PrinterHealth.h"
#include "till/print-tasks/SpoolerJobConfirmations.h"
#include "till/print-tasks/TaskLinkOutput.h"
#include "till/print-tasks/TicketConfirmation.h"
#include "till/printer/DeviceLock.h"

#include <algorithm>
#include <exception>

namespace kovra {

namespace {

// How often a worker that found a lock taken looks again. The page holds the
// DeviceLock for one operation (and gives it up while a dialog is open), so a short poll
// costs nothing and keeps the wait interruptible.
constexpr std::chrono::milliseconds lockPollInterval{20};

// Whether the printer may have lost what it held: it did not answer, or
// cannot be told from one that was not reached. A printer out of paper or
// with its cover open reports itself offline too, and still holds the
// tickets it will print once the cashier has seen to it.
bool wentAway(const PrinterCondition& condition) {
    if (!condition.answered)
        return true;
    if (condition.online)
        return false;
    return std::none_of(condition.reasons.begin(), condition.reasons.end(), [](const std::string& reason) {
        return reason == "media-empty" || reason == "cover-open";
    });
}

} // namespace

// The poll interval is capped at the pass interval because the loop counts time in polls: with an
// interval of 1000 ms and a poll of 2500 ms it polls every 1000 ms, instead of delaying each pass
// to 2500.
PrintTaskRetryWorker::PrintTaskRetryWorker(PrintTaskRunner& runner, PrintJournal& journal,
                                           PrinterHealth& health, TaskLinkOutput& links,
                                           DeviceLock& deviceLock, std::chrono::milliseconds interval,
                                           std::chrono::milliseconds pollInterval)
    : m_runner(runner), m_journal(journal), m_health(health), m_links(links), m_deviceLock(deviceLock),
      m_interval(interval), m_pollInterval(std::min(pollInterval, interval)) {}

PrintTaskRetryWorker::~PrintTaskRetryWorker() {
    stop();
}

void PrintTaskRetryWorker::start() {
    const std::lock_guard lock(m_lifecycleMutex);
    if (m_started)
        return;
    m_started = true;
    m_thread = std::jthread([this](const std::stop_token& stop) { retryLoop(stop); });
}

void PrintTaskRetryWorker::stop() {
    // The thread is moved out under the lock but joined after it, so started() need not wait while
    // a ticket is finished.
    std::jthread thread;
    {
        const std::lock_guard lock(m_lifecycleMutex);
        m_started = true; // a stopped worker stays stopped
        thread = std::move(m_thread);
    }
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
}

bool PrintTaskRetryWorker::started() const {
    const std::lock_guard lock(m_lifecycleMutex);
    return m_thread.joinable();
}

void PrintTaskRetryWorker::wake() {
    {
        const std::lock_guard lock(m_sleepMutex);
        // The flag outlives the notification: a wake() during a pass is found at the loop's next
        // sleep, which then ends at once.
        m_woken = true;
    }
    m_sleepWake.notify_all();
}

void PrintTaskRetryWorker::retryLoop(const std::stop_token& stop) {
    // A stop request ends the loop at its next wait; a ticket being printed
    // is finished first.
    auto sinceLastPass = std::chrono::milliseconds::zero();
    restateJournalPrinters(stop);
    while (sleepFor(m_pollInterval, stop, true)) {
        sinceLastPass += m_pollInterval;
        bool woken = false;
        {
            const std::lock_guard lock(m_sleepMutex);
            woken = std::exchange(m_woken, false);
        }
        confirmTickets();
        pollTroubledPrinters(stop);
        if (sinceLastPass >= m_interval || woken) {
            sinceLastPass = std::chrono::milliseconds::zero();
            runPass(stop);
        }
    }
}

void PrintTaskRetryWorker::runPass() {
    // A default stop token cannot be triggered, so a direct call waits for the locks as long as it
    // takes.
    runPass(std::stop_token{});
}

void PrintTaskRetryWorker::pollTroubledPrinters() {
    pollTroubledPrinters(std::stop_token{});
}

void PrintTaskRetryWorker::confirmTickets() {
    try {
        applyTicketConfirmations(m_journal, m_health, m_links.takeConfirmations());
        if (m_spoolerJobs)
            applyTicketConfirmations(m_journal, m_health, m_spoolerJobs->takeConfirmations());
    } catch (const std::exception& error) {
        diagnostic("print-task", std::string("taking the printers' confirmations failed: ") + error.what());
    }
}

void PrintTaskRetryWorker::restateJournalPrinters() {
    restateJournalPrinters(std::stop_token{});
}

void PrintTaskRetryWorker::restateJournalPrinters(const std::stop_token& stop) {
    try {
        for (const std::string& printer : m_journal.printersUnprinted()) {
            if (stop.stop_requested())
                return;
            m_health.restate(printer, conditionOf(printer));
        }
    } catch (const std::exception& error) {
        diagnostic("print-task",
                   std::string("asking the journal's printers how they are failed: ") + error.what());
    }
}

// A spooler queue that tells nothing counts as ready: its tickets for the
// cashier are still told of.
PrinterCondition PrintTaskRetryWorker::conditionOf(const std::string& printer) {
    if (const std::optional<std::string> address = networkPrinterAddress(printer))
        return m_links.probe(*address);
    return m_runner.queueCondition(printer).value_or(
        PrinterCondition{.answered = true, .online = true, .reasons = {}});
}

void PrintTaskRetryWorker::runPass(const std::stop_token& stop) {
    try {
        for (const std::string& printer : m_journal.printersWaiting()) {
            if (!sendPrinter(printer, stop))
                return;
        }
    } catch (const std::exception& error) {
        diagnostic("print-task", std::string("retry pass failed: ") + error.what());
    }
}

void PrintTaskRetryWorker::pollTroubledPrinters(const std::stop_token& stop) {
    try {
        for (const std::string& printer : m_health.troubledPrinters()) {
            if (stop.stop_requested())
                continue;
            const std::optional<std::string> address = networkPrinterAddress(printer);
            if (!address) {
                // A spooler queue: the scheduler holds its jobs; only the
                // cashier's notice needs to know when it is well again.
                if (const auto condition = m_runner.queueCondition(printer))
                    m_health.update(printer, *condition);
                continue;
            }
            const PrinterCondition condition = m_links.probe(*address);
            // What the printer answered on its link while asked comes first:
            // a link that ended holds its tickets before "ready" could
            // count them as printed.
            confirmTickets();
            if (wentAway(condition))
                m_journal.holdUnconfirmed(printer);
            else if (condition.readyToPrint() && !m_links.awaitsConfirmation(*address))
                m_journal.confirmUnconfirmed(printer); // a printer that tells no more than "ready"
            m_health.update(printer, condition);
            if (condition.readyToPrint() && !sendPrinter(printer, stop))
                return;
        }
    } catch (const std::exception& error) {
        diagnostic("print-task", std::string("asking a printer how it is failed: ") + error.what());
    }
}

bool PrintTaskRetryWorker::sendPrinter(const std::string& printer, const std::stop_token& stop) {
    const std::optional<SendLocks> locks = lockForSending(stop);
    if (!locks)
        return false;
    m_runner.sendWaitingTickets(printer, locks->second);
    return true;
}

std::optional<PrintTaskRetryWorker::SendLocks>
PrintTaskRetryWorker::lockForSending(const std::stop_token& stop) {
    for (;;) {
        {
            std::unique_lock device(m_deviceLock.mutex(), std::try_to_lock);
            if (device.owns_lock()) {
                std::unique_lock document = m_runner.tryLockDocuments();
                if (document.owns_lock())
                    return SendLocks{std::move(device), std::move(document)};
            }
        }
        if (!sleepFor(lockPollInterval, stop, false))
            return std::nullopt;
    }
}

bool PrintTaskRetryWorker::sleepFor(std::chrono::milliseconds duration, const std::stop_token& stop,
                                    bool wakeable) {
    std::unique_lock lock(m_sleepMutex);
    // A stop request, or a wake() where it may, ends the wait early.
    m_sleepWake.wait_for(lock, stop, duration, [this, wakeable] { return wakeable && m_woken; });
    return !stop.stop_requested();
}

} // namespace kovra
