#pragma once

#include "till/print-tasks/PrintJournal.h"
#include "till/print-tasks/PrintTaskRetryWorker.h"
#include "till/print-tasks/PrintTaskRunner.h"
#include "till/print-tasks/PrinterHealth.h"
#include "till/print-tasks/PrinterHealthReport.h"
#include "till/print-tasks/SpoolerJobConfirmations.h"
#include "till/print-tasks/TaskOutput.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kovra {

// Print task documents for the whole process: the page's printTask, the
// print journal that keeps every ticket until it is printed, the health of
// the printers, and the worker that sends waiting tickets again once
// "printTaskMessage" has started it.
struct PrintTaskTiming {
    std::chrono::milliseconds retryInterval = PrintTaskRetryWorker::productInterval;
    std::chrono::milliseconds pollInterval = PrintTaskRetryWorker::productPollInterval;
};

class PrintTaskService {
public:
    PrintTaskService(PrinterRegistry& printers, Spooler& spooler, TaskLinkOutput& links,
                     DeviceLock& deviceLock, PrintJournal::Settings journalSettings = {},
                     PrintTaskTiming timing = {})
        : m_journal(std::move(journalSettings)), m_health(m_journal), m_output(printers, spooler, links),
          m_runner(m_output, m_journal, m_health), m_worker(m_runner, m_journal, m_health, links, deviceLock,
                                                            timing.retryInterval, timing.pollInterval) {
        m_runner.setSpoolerJobs(&m_spoolerJobs);
        m_worker.setSpoolerJobs(&m_spoolerJobs);
    }

    void runPrintTask(std::string_view utf8Document) { m_runner.runPrintTask(utf8Document); }

    // Once per process; later calls change nothing.
    void startRetryWorker() { m_worker.start(); }
    // Ends the worker (also done on destruction). Safe from any thread.
    void stopRetryWorker() { m_worker.stop(); }
    PrintTaskRetryWorker& retryWorker() { return m_worker; }

    PrintJournal& journal() { return m_journal; }
    // The task objects waiting for their printer, oldest first, each as the
    // compact JSON the journal keeps: the retry queue as the page knew it.
    std::vector<std::string> waitingTasks();
    PrinterHealth& health() { return m_health; }
    PrintTaskRunner& runner() { return m_runner; }
    // Where spooler tickets' jobs are asked after; without a source a
    // spooler ticket stays sent once the scheduler has it.
    SpoolerJobConfirmations& spoolerJobs() { return m_spoolerJobs; }

    // Who is told of printer health changes; null for no one. Set before the
    // page prints, kept for the process's life.
    void setHealthListener(PrinterHealthListener* listener) { m_health.setListener(listener); }
    // The cashier's answer to the printer notice: print these held or
    // unconfirmed tickets again (headed as reprints), or never print them.
    void reprintTickets(const std::vector<std::int64_t>& ids);
    void discardTickets(const std::vector<std::int64_t>& ids);

private:
    void reportPrintersOf(const std::vector<std::int64_t>& ids);

    PrintJournal m_journal;
    PrinterHealth m_health;
    TaskOutput m_output;
    SpoolerJobConfirmations m_spoolerJobs;
    PrintTaskRunner m_runner;
    // Last, so that the thread has ended before what it uses goes away.
    PrintTaskRetryWorker m_worker;
};

} // namespace kovra
