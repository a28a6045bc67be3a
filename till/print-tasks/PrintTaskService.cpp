/*
 * Carries out the cashier's decisions on tickets: the journal is changed first and the affected
 * printers are reported after it, so that the notice is built from the new state. Only a reprint
 * wakes the worker.
 */
#include "till/print-tasks/PrintTaskService.h"

#include <set>

namespace kovra {

std::vector<std::string> PrintTaskService::waitingTasks() {
    std::vector<std::string> tasks;
    for (JournalTicket& ticket : m_journal.waitingToSend()) {
        if (ticket.kind == TicketKind::Task)
            tasks.push_back(std::move(ticket.body));
    }
    return tasks;
}

void PrintTaskService::reprintTickets(const std::vector<std::int64_t>& ids) {
    m_journal.reprint(ids);
    reportPrintersOf(ids);
    m_worker.wake();
}

void PrintTaskService::discardTickets(const std::vector<std::int64_t>& ids) {
    m_journal.discard(ids);
    reportPrintersOf(ids);
}

void PrintTaskService::reportPrintersOf(const std::vector<std::int64_t>& ids) {
    // The notice lists what is left to decide: tell it what changed.
    std::set<std::string> printers;
    // The set folds the ids of one printer into a single report; an id without a journal ticket is
    // passed over.
    for (std::int64_t id : ids) {
        if (const auto ticket = m_journal.ticket(id))
            printers.insert(ticket->printer);
    }
    for (const std::string& printer : printers)
        m_health.report(printer);
}

} // namespace kovra
