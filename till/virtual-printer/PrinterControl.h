#pragma once

#include "platform/system/UniqueFd.h"
#include "till/virtual-printer/PrinterState.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace kovra::vprinter {

// The printer's state as the HTTP view sets it and the printer's loop acts
// on it. The view's threads change it; the loop is woken through
// wakeDescriptor() and takes the change before it reads any more bytes, so a
// change is in force for every byte sent after the request was answered.
class PrinterControl {
public:
    // The state the printer is switched on in (the command line's).
    explicit PrinterControl(PrinterState initial);

    PrinterState state() const;
    // The state after the query ("paper=out&cover=open"); empty, and nothing
    // changed, when the query names an unknown part or value.
    std::optional<PrinterState> change(std::string_view query);
    // Switches the printer off and on: open connections are reset, held data
    // is lost and the state is the initial one again. Returns once the loop
    // has done it; false when it did not within `patience` (no loop runs).
    bool powerCycle(std::chrono::milliseconds patience);

    // For the printer's loop: readable after a change or a power cycle ask.
    int wakeDescriptor() const { return m_wake.get(); }
    void clearWake();
    // The latest power cycle asked for and not yet done.
    std::optional<std::uint64_t> powerCycleAsked() const;
    // The loop has reset everything for that ask (and those before it): the
    // initial state holds again.
    void powerCycled(std::uint64_t ask);

private:
    void wake();

    mutable std::mutex m_mutex;
    std::condition_variable m_cycled;
    const PrinterState m_initial;
    PrinterState m_state;
    std::uint64_t m_cyclesAsked = 0;
    std::uint64_t m_cyclesDone = 0;
    UniqueFd m_wake;
};

} // namespace kovra::vprinter
