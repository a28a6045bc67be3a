#pragma once

#include <mutex>

namespace kovra {

// The one recursive, process-wide lock of the device operations. Every
// function that drives a printer or the serial port holds it for its whole run;
// being recursive, a holder may call another locked operation.
//
// A modal dialog must not be shown under it: the print task retry worker waits
// for it, so a dialog left open would stop every retry until it is answered.
// Dialogs are shown inside a Released scope, and only at points where the
// device state is consistent (a failure path that returns right after), since
// the worker may print in between.
class DeviceLock {
public:
    static std::recursive_mutex& mutex();

    // Takes the lock for a scope and counts the levels the current thread
    // holds, so that a Released scope can give them all back.
    class Guard {
    public:
        explicit Guard(std::recursive_mutex& mutex);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::recursive_mutex& m_mutex;
    };

    // Gives up every level of the lock that the current thread took through
    // Guard for the scope, and takes them all again at its end (waiting for
    // whoever holds the lock by then). Nothing happens on a thread that does
    // not hold it.
    class Released {
    public:
        Released();
        ~Released();
        Released(const Released&) = delete;
        Released& operator=(const Released&) = delete;

    private:
        int m_levels;
    };

    // The levels the current thread holds through Guard.
    static int levelsHeld();
};

} // namespace kovra
