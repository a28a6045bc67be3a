#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

namespace boost {
class thread;
}

namespace kovra {

class PrintTaskRetryQueue;
class PrintTaskRunner;

// The one thread that runs queued print tasks again: a pass every interval
// (10 seconds in the product), each pass taking only the tasks that were
// queued when it began, so a printer that stays away costs one attempt per
// pass. The page's thread is never lent to the loop.
//
// Each queued task runs under the DeviceLock and the runner's document lock:
// the task's printer entries and spooler printers are those the page's
// printing functions use on the page's thread. The worker never blocks while
// holding one of them and never waits uninterruptibly for one, so stop() ends
// it promptly from any thread, even one that holds the DeviceLock.
class PrintTaskRetryWorker {
public:
    static constexpr std::chrono::milliseconds productInterval{10000};

    PrintTaskRetryWorker(PrintTaskRunner& runner, PrintTaskRetryQueue& queue,
                         std::chrono::milliseconds interval = productInterval);
    ~PrintTaskRetryWorker();
    PrintTaskRetryWorker(const PrintTaskRetryWorker&) = delete;
    PrintTaskRetryWorker& operator=(const PrintTaskRetryWorker&) = delete;

    // Starts the thread on the first call; later calls change nothing, and
    // after stop() it does not start again.
    void start();
    // Interrupts the thread (a task being printed is finished first) and
    // waits for it to end.
    void stop();
    bool started() const;

    // One pass as the thread makes it after each interval: the tasks queued
    // when it begins, each run once (one that fails again waits at the back
    // for the next pass). Interruptible while it waits for the locks.
    void runPass();

private:
    void retryLoop();
    std::pair<std::unique_lock<std::recursive_mutex>, std::unique_lock<std::mutex>> lockForOneTask();

    PrintTaskRunner& m_runner;
    PrintTaskRetryQueue& m_queue;
    const std::chrono::milliseconds m_interval;
    mutable std::mutex m_lifecycleMutex;
    bool m_started = false;
    std::unique_ptr<boost::thread> m_thread;
};

} // namespace kovra
