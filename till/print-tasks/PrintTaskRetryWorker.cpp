#include "till/print-tasks/PrintTaskRetryWorker.h"

#include "platform/system/Diagnostics.h"
#include "till/print-tasks/PrintTaskRetryQueue.h"
#include "till/print-tasks/PrintTaskRunner.h"
#include "till/printer/DeviceLock.h"

#include <exception>
#include <string>

namespace kovra {

namespace {

// How often a worker that found a lock taken looks again. The page holds the
// DeviceLock for one operation (and gives it up while a dialog is open), so a short poll
// costs nothing and keeps the wait interruptible.
constexpr std::chrono::milliseconds lockPollInterval{20};

} // namespace

PrintTaskRetryWorker::PrintTaskRetryWorker(PrintTaskRunner& runner, PrintTaskRetryQueue& queue,
                                           DeviceLock& deviceLock, std::chrono::milliseconds interval)
    : m_runner(runner), m_queue(queue), m_deviceLock(deviceLock), m_interval(interval) {}

PrintTaskRetryWorker::~PrintTaskRetryWorker() {
    stop();
}

void PrintTaskRetryWorker::start() {
    const std::lock_guard lock(m_lifecycleMutex);
    if (m_started)
        return;
    m_started = true;
    m_thread = std::jthread([this](std::stop_token stop) { retryLoop(stop); });
}

void PrintTaskRetryWorker::stop() {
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

void PrintTaskRetryWorker::retryLoop(std::stop_token stop) {
    // A stop request ends the loop at its next wait; a task being printed is
    // finished first.
    while (sleepFor(m_interval, stop))
        runPass(stop);
}

void PrintTaskRetryWorker::runPass() {
    runPass(std::stop_token{});
}

void PrintTaskRetryWorker::runPass(std::stop_token stop) {
    for (std::size_t remaining = m_queue.size(); remaining > 0; --remaining) {
        const std::optional<TaskLocks> locks = lockForOneTask(stop);
        if (!locks)
            return;
        const std::optional<std::string> task = m_queue.takeFront();
        if (!task)
            return;
        try {
            m_runner.runQueuedTask(*task, locks->second);
        } catch (const std::exception& error) {
            diagnostic("print-task", std::string("retry of a queued task failed: ") + error.what());
        }
    }
}

std::optional<PrintTaskRetryWorker::TaskLocks> PrintTaskRetryWorker::lockForOneTask(std::stop_token stop) {
    for (;;) {
        {
            std::unique_lock device(m_deviceLock.mutex(), std::try_to_lock);
            if (device.owns_lock()) {
                std::unique_lock document = m_runner.tryLockDocuments();
                if (document.owns_lock())
                    return TaskLocks{std::move(device), std::move(document)};
            }
        }
        if (!sleepFor(lockPollInterval, stop))
            return std::nullopt;
    }
}

bool PrintTaskRetryWorker::sleepFor(std::chrono::milliseconds duration, std::stop_token stop) {
    std::unique_lock lock(m_sleepMutex);
    // Nothing but a stop request ends the wait early.
    m_sleepWake.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

} // namespace kovra
