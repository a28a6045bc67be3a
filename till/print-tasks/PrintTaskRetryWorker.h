#pragma once

#include "till/printer/PrinterCondition.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

namespace kovra {

class DeviceLock;
class PrintJournal;
class PrinterHealth;
class PrintTaskRunner;
class SpoolerJobConfirmations;
class TaskLinkOutput;

// The one thread that sends the journal's waiting tickets again: a pass
// every interval (10 seconds in the product), each printer's tickets in
// order until one cannot go, so a printer that stays away costs one attempt
// per pass and holds back no other. Between passes it asks every network
// printer that said it cannot print how it is (every 2.5 seconds), and
// sends its tickets as soon as it can print again. As often, it takes the
// printers' confirmations of tickets printed. The page's thread is never
// lent to the loop.
//
// Sending runs under the DeviceLock and the runner's run lock: the printer
// entries and spooler printers are those the page's printing functions use
// on the page's thread. The worker never blocks while holding one of them
// and never waits uninterruptibly for one, so stop() ends it promptly from
// any thread, even one that holds the DeviceLock. Asking a printer how it is
// takes neither lock.
class PrintTaskRetryWorker {
public:
    static constexpr std::chrono::milliseconds productInterval{10000};
    static constexpr std::chrono::milliseconds productPollInterval{2500};

    PrintTaskRetryWorker(PrintTaskRunner& runner, PrintJournal& journal, PrinterHealth& health,
                         TaskLinkOutput& links, DeviceLock& deviceLock,
                         std::chrono::milliseconds interval = productInterval,
                         std::chrono::milliseconds pollInterval = productPollInterval);
    ~PrintTaskRetryWorker();
    PrintTaskRetryWorker(const PrintTaskRetryWorker&) = delete;
    PrintTaskRetryWorker& operator=(const PrintTaskRetryWorker&) = delete;

    // Starts the thread on the first call; later calls change nothing, and
    // after stop() it does not start again.
    void start();
    // Interrupts the thread (a ticket being printed is finished first) and
    // waits for it to end.
    void stop();
    bool started() const;
    // Makes the thread start a pass now (the cashier asked for a reprint).
    void wake();

    // One pass as the thread makes it after each interval.
    void runPass();
    // Asks the printers that cannot print how they are, as the thread does
    // between passes.
    void pollTroubledPrinters();
    // Takes what the printers said of the tickets they were to confirm (as
    // the thread does every poll interval); under neither lock, for the
    // answer may come long after the page's call.
    void confirmTickets();
    // Whose spooler jobs confirmTickets() follows too; null for none.
    void setSpoolerJobs(SpoolerJobConfirmations* jobs) { m_spoolerJobs = jobs; }
    // Asks every printer the journal has unprinted tickets for how it is and
    // tells of those in trouble or with tickets for the cashier, as the
    // thread does when it starts: a process that starts (again, after the
    // page process died) knows nothing of the printers, the journal does.
    void restateJournalPrinters();

private:
    using SendLocks = std::pair<std::unique_lock<std::mutex>, std::unique_lock<std::mutex>>;

    void retryLoop(const std::stop_token& stop);
    void runPass(const std::stop_token& stop);
    void pollTroubledPrinters(const std::stop_token& stop);
    void restateJournalPrinters(const std::stop_token& stop);
    PrinterCondition conditionOf(const std::string& printer);
    // Sends the printer's tickets under both locks; false when stopped first.
    bool sendPrinter(const std::string& printer, const std::stop_token& stop);
    std::optional<SendLocks> lockForSending(const std::stop_token& stop);
    // Waits for `duration`, or until wake() when `wakeable`; false when
    // `stop` was requested first.
    bool sleepFor(std::chrono::milliseconds duration, const std::stop_token& stop, bool wakeable);

    PrintTaskRunner& m_runner;
    PrintJournal& m_journal;
    PrinterHealth& m_health;
    TaskLinkOutput& m_links;
    DeviceLock& m_deviceLock;
    SpoolerJobConfirmations* m_spoolerJobs = nullptr;
    const std::chrono::milliseconds m_interval;
    const std::chrono::milliseconds m_pollInterval;
    mutable std::mutex m_lifecycleMutex;
    bool m_started = false;
    std::jthread m_thread;
    // Only ever waited on with a stop token, so that stop() wakes the
    // thread from its sleep and its lock polling.
    std::mutex m_sleepMutex;
    std::condition_variable_any m_sleepWake;
    bool m_woken = false;
};

} // namespace kovra
