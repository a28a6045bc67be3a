/*
 * Hands state changes and power cycle requests from calling threads to the loop that acts on them.
 * Callers alter the fields under m_mutex and write to an eventfd, which makes the loop's
 * descriptor readable. A power cycle also reports back: powerCycled() restores the initial state
 * and releases the waiting caller through m_cycled.
 */
#include "till/virtual-printer/PrinterControl.h"

#include <algorithm>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kovra::vprinter {

PrinterControl::PrinterControl(PrinterState initial)
    : m_initial(initial), m_state(initial), m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PrinterState PrinterControl::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

std::optional<PrinterState> PrinterControl::change(std::string_view query) {
    std::optional<PrinterState> changed;
    {
        std::lock_guard lock(m_mutex);
        changed = stateAfterQuery(m_state, query);
        if (!changed)
            return std::nullopt;
        m_state = *changed;
    }
    wake();
    return changed;
}

bool PrinterControl::powerCycle(std::chrono::milliseconds patience) {
    std::unique_lock lock(m_mutex);
    // Asks are numbered so that one reset can answer several callers: with asks 4 and 5 waiting,
    // powerCycled(5) releases both, while powerCycled(4) leaves the second waiting.
    const std::uint64_t ask = ++m_cyclesAsked;
    wake();
    return m_cycled.wait_for(lock, patience, [&] { return m_cyclesDone >= ask; });
}

void PrinterControl::clearWake() {
    // One read sets the whole eventfd count back to zero, so several wakes merge into one. The
    // state must be read after this, or a change made in between loses its wake.
    std::uint64_t count = 0;
    (void)::read(m_wake.get(), &count, sizeof count);
}

std::optional<std::uint64_t> PrinterControl::powerCycleAsked() const {
    std::lock_guard lock(m_mutex);
    if (m_cyclesDone >= m_cyclesAsked)
        return std::nullopt;
    return m_cyclesAsked;
}

void PrinterControl::powerCycled(std::uint64_t ask) {
    {
        std::lock_guard lock(m_mutex);
        m_state = m_initial;
        m_cyclesDone = std::max(m_cyclesDone, ask);
    }
    m_cycled.notify_all();
}

void PrinterControl::wake() {
    const std::uint64_t one = 1;
    (void)::write(m_wake.get(), &one, sizeof one);
}

} // namespace kovra::vprinter
