/*
 * Applies the printers' answers to the journal in the order given: a printed one settles its
 * tickets, any other holds them for the cashier, and either way the printer's health is told
 * afterwards.
 */
#include "till/print-tasks/TicketConfirmation.h"

#include "platform/system/Diagnostics.h"
#include "till/print-tasks/PrintJournal.h"
#include "till/print-tasks/PrinterHealth.h"

namespace kovra {

namespace {

std::string countOf(std::size_t tickets) {
    return std::to_string(tickets) + (tickets == 1 ? " ticket" : " tickets");
}

void applyOne(PrintJournal& journal, const TicketConfirmation& confirmation) {
    if (confirmation.printed) {
        journal.confirmPrinted(confirmation.tickets);
        return;
    }
    diagnostic("print-task", "printer " + confirmation.printer + " cannot confirm " +
                                 countOf(confirmation.tickets.size()) + " (" + confirmation.why +
                                 "); held for the cashier");
    // A ticket the cashier printed again or discarded meanwhile stays so.
    journal.holdUnconfirmedTickets(confirmation.tickets, confirmation.why);
    // Wider than the call above: it goes by printer, so tickets left unconfirmed but not named in
    // this answer are held too.
    journal.holdUnconfirmed(confirmation.printer);
}

} // namespace

void applyTicketConfirmations(PrintJournal& journal, PrinterHealth& health,
                              std::span<const TicketConfirmation> confirmations) {
    for (const TicketConfirmation& confirmation : confirmations) {
        applyOne(journal, confirmation);
        // Told after the journal has changed, once per answer: two answers from one printer report
        // twice.
        health.report(confirmation.printer);
    }
}

} // namespace kovra
