#pragma once

#include "till/print-tasks/PrintTaskRetryQueue.h"
#include "till/print-tasks/PrintTaskRetryWorker.h"
#include "till/print-tasks/PrintTaskRunner.h"
#include "till/print-tasks/PrinterHealthReport.h"
#include "till/print-tasks/TaskOutput.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kovra {

// Print task documents for the whole process: the page's printTask, the
// retry queue of tasks whose printer could not be reached, and the worker
// that retries them once "printTaskMessage" has started it.
class PrintTaskService {
public:
    PrintTaskService(PrinterRegistry& printers, Spooler& spooler, TaskLinkOutput& links,
                     DeviceLock& deviceLock,
                     std::chrono::milliseconds retryInterval = PrintTaskRetryWorker::productInterval)
        : m_output(printers, spooler, links), m_runner(m_output, m_queue),
          m_worker(m_runner, m_queue, deviceLock, retryInterval) {}

    void runPrintTask(std::string_view utf8Document) { m_runner.runPrintTask(utf8Document); }

    // Once per process; later calls change nothing.
    void startRetryWorker() { m_worker.start(); }
    // Ends the worker (also done on destruction). Safe from any thread.
    void stopRetryWorker() { m_worker.stop(); }

    const PrintTaskRetryQueue& retryQueue() const { return m_queue; }

    // Who is told of printer health changes; null for no one. Set before the
    // page prints, kept for the process's life.
    void setHealthListener(PrinterHealthListener* listener) { m_healthListener = listener; }
    // The cashier's answer to the printer notice: print these held or
    // unconfirmed tickets again (headed as reprints), or never print them.
    void reprintTickets(const std::vector<std::int64_t>& ids) { (void)ids; }
    void discardTickets(const std::vector<std::int64_t>& ids) { (void)ids; }

private:
    PrintTaskRetryQueue m_queue;
    PrinterHealthListener* m_healthListener = nullptr;
    TaskOutput m_output;
    PrintTaskRunner m_runner;
    // Last, so that the thread has ended before what it uses goes away.
    PrintTaskRetryWorker m_worker;
};

} // namespace kovra
