#pragma once

#include "till/printer/PrinterCondition.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

// One ticket of the print journal as the cashier sees it in the printer
// notice: enough to recognise it and to decide whether to print it again.
struct JournalTicketSummary {
    std::int64_t id = 0;
    std::string state;     // "held", or "sending" for a ticket whose printing was not confirmed
    std::string firstLine; // UTF-8, the first line of its text
    std::int64_t ageSeconds = 0;
};

// A change of one printer's health, with what waits for it.
struct PrinterHealthReport {
    std::string printer; // the spooler queue's name or the network printer's address
    PrinterCondition condition;
    // The printer's tickets not printed yet (waiting, sending or held).
    int waiting = 0;
    // The held and unconfirmed ones, which the cashier may print again or discard.
    std::vector<JournalTicketSummary> tickets;
    // Set when the journal cannot be written (disk full, read-only): printing
    // goes on without it, and the cashier should know.
    std::string journalProblem;
};

// Told of every change of a printer's health, from whichever thread noticed
// it; the listener moves it to where it is shown.
class PrinterHealthListener {
public:
    virtual ~PrinterHealthListener() = default;
    virtual void printerHealthChanged(const PrinterHealthReport& report) = 0;
};

} // namespace kovra
