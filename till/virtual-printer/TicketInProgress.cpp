/*
 * Splits one connection's bytes into printed and held, and moves the held ones over when printing
 * resumes. Held bytes and the answers waiting for them leave together, through release() or
 * dropHeld().
 */
#include "till/virtual-printer/TicketInProgress.h"

#include <utility>

namespace kovra::vprinter {

std::string TicketInProgress::receive(std::span<const std::uint8_t> bytes, const PrinterState& state) {
    const bool printing = state.canPrint();
    // Held bytes print before anything that came after them.
    std::string answers = printing ? release() : std::string();
    StatusReplies::Answers replies = m_replies.feed(bytes, state);
    answers += replies.now;
    m_waitingAnswers += replies.whenPrinted;
    std::vector<std::uint8_t>& into = printing ? m_printed : m_held;
    into.insert(into.end(), bytes.begin(), bytes.end());
    return answers;
}

std::string TicketInProgress::release() {
    m_printed.insert(m_printed.end(), m_held.begin(), m_held.end());
    m_held.clear();
    // The exchange leaves the string empty, so a second release has nothing to send twice.
    return std::exchange(m_waitingAnswers, {});
}

void TicketInProgress::dropHeld() {
    m_held = {};
    m_waitingAnswers = {};
}

} // namespace kovra::vprinter
