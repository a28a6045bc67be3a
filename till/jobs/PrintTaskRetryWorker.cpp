#include "till/jobs/PrintTaskRetryWorker.h"

#include "platform/Diagnostics.h"
#include "till/jobs/PrintTaskRetryQueue.h"
#include "till/jobs/PrintTaskRunner.h"
#include "till/printer/DeviceLock.h"

#include <boost/chrono.hpp>
#include <boost/thread/thread.hpp>

#include <exception>
#include <optional>
#include <string>

namespace kovra {

namespace {

// How often a worker that found a lock taken looks again. The page holds the
// DeviceLock for one operation (and gives it up while a dialog is open), so a short poll
// costs nothing and keeps the wait interruptible.
constexpr boost::chrono::milliseconds lockPollInterval{20};

} // namespace

// Out of line, as the thread's type is complete only here.
PrintTaskRetryWorker::PrintTaskRetryWorker(PrintTaskRunner& runner, PrintTaskRetryQueue& queue,
                                           std::chrono::milliseconds interval)
    : m_runner(runner), m_queue(queue), m_interval(interval) {}

PrintTaskRetryWorker::~PrintTaskRetryWorker() {
    stop();
}

void PrintTaskRetryWorker::start() {
    const std::lock_guard lock(m_lifecycleMutex);
    if (m_started)
        return;
    m_started = true;
    m_thread = std::make_unique<boost::thread>([this] { retryLoop(); });
}

void PrintTaskRetryWorker::stop() {
    std::unique_ptr<boost::thread> thread;
    {
        const std::lock_guard lock(m_lifecycleMutex);
        m_started = true; // a stopped worker stays stopped
        thread = std::move(m_thread);
    }
    if (thread && thread->joinable()) {
        thread->interrupt();
        thread->join();
    }
}

bool PrintTaskRetryWorker::started() const {
    const std::lock_guard lock(m_lifecycleMutex);
    return m_thread != nullptr;
}

void PrintTaskRetryWorker::retryLoop() {
    try {
        for (;;) {
            boost::this_thread::sleep_for(boost::chrono::milliseconds(m_interval.count()));
            runPass();
        }
    } catch (const boost::thread_interrupted&) {
        // stop(): the process's device state is going away.
    }
}

void PrintTaskRetryWorker::runPass() {
    for (std::size_t remaining = m_queue.size(); remaining > 0; --remaining) {
        const auto locks = lockForOneTask();
        const std::optional<std::string> task = m_queue.takeFront();
        if (!task)
            return;
        try {
            m_runner.runQueuedTask(*task, locks.second);
        } catch (const std::exception& error) {
            diagnostic("print-task", std::string("retry of a queued task failed: ") + error.what());
        }
    }
}

std::pair<std::unique_lock<std::recursive_mutex>, std::unique_lock<std::mutex>>
PrintTaskRetryWorker::lockForOneTask() {
    for (;;) {
        {
            std::unique_lock device(DeviceLock::mutex(), std::try_to_lock);
            if (device.owns_lock()) {
                std::unique_lock document = m_runner.tryLockDocuments();
                if (document.owns_lock())
                    return {std::move(device), std::move(document)};
            }
        }
        boost::this_thread::sleep_for(lockPollInterval); // an interruption point
    }
}

} // namespace kovra
