#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace kovra {

class DeviceLock;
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

    PrintTaskRetryWorker(PrintTaskRunner& runner, PrintTaskRetryQueue& queue, DeviceLock& deviceLock,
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
    // for the next pass).
    void runPass();

private:
    using TaskLocks = std::pair<std::unique_lock<std::mutex>, std::unique_lock<std::mutex>>;

    void retryLoop(std::stop_token stop);
    // The same pass, given up between tasks or while it waits for the locks
    // once `stop` is requested.
    void runPass(std::stop_token stop);
    std::optional<TaskLocks> lockForOneTask(std::stop_token stop);
    // Waits for `duration`; false when `stop` was requested first.
    bool sleepFor(std::chrono::milliseconds duration, std::stop_token stop);

    PrintTaskRunner& m_runner;
    PrintTaskRetryQueue& m_queue;
    DeviceLock& m_deviceLock;
    const std::chrono::milliseconds m_interval;
    mutable std::mutex m_lifecycleMutex;
    bool m_started = false;
    std::jthread m_thread;
    // Only ever waited on with a stop token, so that stop() wakes the
    // thread from its interval sleep and its lock polling.
    std::mutex m_sleepMutex;
    std::condition_variable_any m_sleepWake;
};

} // namespace kovra
