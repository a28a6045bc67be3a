#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kovra {

class PrintJournal;
class PrinterHealth;

// What a printer finally said of tickets it was asked to confirm once
// printed (a network printer's process ID answer, a spooler job's end):
// tickets sending, or sent to a spooler that keeps them.
struct TicketConfirmation {
    // The journal's name of the printer.
    std::string printer;
    std::vector<std::int64_t> tickets;
    // True: printed. False: the answer can no longer come (the link ended,
    // the printer was switched off, the job was cancelled); what the printer
    // did with them is not known.
    bool printed = false;
    // Why it cannot come, for the journal and standard error.
    std::string why;
};

// Marks confirmed tickets printed; holds the others for the cashier with
// every ticket of the printer left unconfirmed, as for a printer that went
// away, and tells the printer's health that its tickets changed. A ticket
// the cashier decided on meanwhile is left as the cashier decided.
void applyTicketConfirmations(PrintJournal& journal, PrinterHealth& health,
                              std::span<const TicketConfirmation> confirmations);

} // namespace kovra
