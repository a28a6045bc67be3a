#pragma once

#include "till/printer/PrinterCondition.h"

#include <string>

namespace kovra {

// How one attempt to print a journal ticket ended.
struct SendOutcome {
    enum Kind {
        NotReached, // no channel: nothing went out, the ticket waits as it was
        SendFailed, // part of it may have gone out: the next copy is a reprint
        Sent,       // handed over; the printer gives no status to confirm it
        Printed,    // handed over and the printer says it can print it
        InPrinter,  // handed over, but the printer reports it cannot print now
        // handed over to a printer that can print it and will say when it
        // has: the ticket stays sending until then
        AwaitingConfirmation,
    };
    Kind kind = NotReached;
    std::string error;
    // What the printer said after the ticket (answered = false when nothing).
    PrinterCondition condition;
};

// What the printer's answer after a ticket's bytes means for the ticket:
// sent when it said nothing, printed when it can print, waiting in the
// printer (with the condition in plain words) when it cannot.
SendOutcome outcomeAfterSending(const PrinterCondition& condition);

// Sends the kitchen items the retry worker owns (taken over from an earlier
// run, or printed again by the cashier) to the address their slot had.
class KitchenTicketOutput {
public:
    virtual ~KitchenTicketOutput() = default;
    virtual SendOutcome sendKitchenTicket(const std::string& body, bool reprint) = 0;
};

} // namespace kovra
