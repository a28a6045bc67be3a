#pragma once

#include "till/virtual-printer/PrinterState.h"
#include "till/virtual-printer/StatusReplies.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kovra::vprinter {

// What one connection has sent, as far as the printer got with it. While the
// printer cannot print (paper out, cover open, offline) what arrives is held
// in its buffer, with the process-ID answers that wait for it; it prints, and
// those answers go, once the printer can print again. Only printed bytes ever
// become the ticket: held bytes that a power cycle drops were never on paper.
class TicketInProgress {
public:
    // Takes received bytes that arrive in `state`; answers what to send back
    // now (the answers released by printing held bytes first, when the printer
    // can print again).
    std::string receive(std::span<const std::uint8_t> bytes, const PrinterState& state);
    // The printer can print again: the held bytes print; answers the process-ID
    // replies that waited for them, in the order they were asked.
    std::string release();
    // A power cycle: the held bytes and the answers waiting for them are gone.
    void dropHeld();

    bool holding() const { return !m_held.empty(); }
    // Bytes received, printed or held: the connection's byte limit counts both.
    std::size_t size() const { return m_printed.size() + m_held.size(); }
    const std::vector<std::uint8_t>& printed() const { return m_printed; }
    std::vector<std::uint8_t> takePrinted() { return std::move(m_printed); }
    bool sendsAutomaticStatus() const { return m_replies.sendsAutomaticStatus(); }
    bool onlyStatusRequests() const { return m_replies.onlyStatusRequests(); }

private:
    StatusReplies m_replies;
    std::vector<std::uint8_t> m_printed;
    std::vector<std::uint8_t> m_held;
    std::string m_waitingAnswers;
};

} // namespace kovra::vprinter
