#include "till/doctor/DoctorChecks.h"
#include "till/print-tasks/PrintJournal.h"

#include <algorithm>

namespace kovra {

DoctorCheck DoctorChecks::journal(PrintJournal* journal, std::int64_t nowMs) {
    DoctorCheck check("print journal");
    if (!journal) {
        check.detail = "no journal yet: no ticket was ever kept";
        return check;
    }
    std::int64_t waiting = 0, held = 0, unconfirmed = 0, sending = 0, oldestMs = nowMs;
    const std::vector<JournalTicket> unprinted = journal->unprinted();
    for (const JournalTicket& ticket : unprinted) {
        if (ticket.state == TicketState::Held)
            ++held;
        else if (ticket.unconfirmed())
            ++unconfirmed;
        else if (ticket.state == TicketState::Sending)
            ++sending;
        else
            ++waiting;
        oldestMs = std::min(oldestMs, ticket.createdMs);
    }
    check.numbers = {
        {"waiting", waiting}, {"sending", sending}, {"held", held}, {"unconfirmed", unconfirmed}};
    check.detail = std::to_string(waiting) + " waiting, " + std::to_string(held) + " held, " +
                   std::to_string(unconfirmed) + " unconfirmed";
    if (sending > 0)
        check.detail += ", " + std::to_string(sending) + " sending";
    if (!unprinted.empty()) {
        const std::int64_t ageSeconds = (nowMs - oldestMs) / 1000;
        check.numbers.emplace_back("oldestAgeSeconds", ageSeconds);
        check.detail += "; the oldest is " + std::to_string(ageSeconds) + " s old";
    }
    // Tickets the cashier must decide on, or a journal that keeps them in
    // memory only, need someone; tickets that merely wait do not.
    if (held > 0 || unconfirmed > 0)
        check.status = DoctorCheck::Status::Warn;
    if (const std::string problem = journal->problem(); !problem.empty()) {
        check.status = DoctorCheck::Status::Fail;
        check.detail += "; " + problem;
    }
    return check;
}

} // namespace kovra
