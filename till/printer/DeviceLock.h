#pragma once

#include <mutex>

namespace kovra {

// The one lock of the process's device state: printers, kitchen slots, the
// serial port, queued print tasks. The device state owns it (TillDevices),
// and hands it to the print task retry worker. It is taken only where work enters that
// state: a page's native function call (the function table), the renderer's
// event hooks (TillDevices), and each task of the print task retry worker.
// Code below those entry points runs under it and never takes it itself; the
// lock is not recursive, and taking it twice on one thread is a bug that
// ends the process rather than hanging the till.
//
// A modal dialog must not be shown under it: the print task retry worker waits
// for it, so a dialog left open would stop every retry until it is answered.
// Dialogs are shown inside a Released scope, and only at points where the
// device state is consistent (a failure path that returns right after), since
// the worker may print in between. So is the decoding of a logo, which takes
// tens of milliseconds and touches no device state.
class DeviceLock {
public:
    DeviceLock() = default;
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

    // For a caller that must not wait for it (the retry worker tries it).
    std::mutex& mutex() { return m_mutex; }

    // Takes the lock for a scope, at an entry point.
    class Guard {
    public:
        explicit Guard(DeviceLock& lock);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        DeviceLock& m_lock;
    };

    // Gives up the lock for the scope when the current thread holds it
    // through a Guard, and takes it again at its end (waiting for whoever
    // holds it by then). Nothing happens on a thread that does not hold it.
    class Released {
    public:
        Released();
        ~Released();
        Released(const Released&) = delete;
        Released& operator=(const Released&) = delete;

    private:
        DeviceLock* m_held;
    };

    // Whether the current thread holds a device lock through a Guard.
    static bool heldByThisThread();

private:
    std::mutex m_mutex;
};

} // namespace kovra
