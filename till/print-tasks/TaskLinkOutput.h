#pragma once

#include "till/print-tasks/PrintTaskStatus.h"
#include "till/print-tasks/TicketConfirmation.h"
#include "till/printer/PrinterCondition.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The network side of print task documents: one connection per printer
// address, opened on demand and shared by every task of one document.
class TaskLinkOutput {
public:
    virtual ~TaskLinkOutput() = default;
    // Ok, or PrinterNoAnswer when the printer did not accept the connection.
    virtual PrintTaskStatus::Code openTaskLink(const std::string& address) = 0;
    // One send of all the bytes on the address's link: Ok, or SendFailed.
    // Without a ready link nothing is sent and the answer is Ok.
    virtual PrintTaskStatus::Code sendOnTaskLink(const std::string& address, std::string_view bytes) = 0;
    // Closes and forgets every link the document connected.
    virtual void closeTaskLinks() = 0;
    // After a ticket, on the address's open link: what the printer says of
    // itself (answered = false when it gives no status), or nullopt when the
    // link failed before the printer had the whole ticket.
    virtual std::optional<PrinterCondition> afterTicket(const std::string& address) = 0;
    // Connects, asks and closes: for a printer that said it cannot print.
    // A printer still to confirm tickets is asked on the link they went on.
    virtual PrinterCondition probe(const std::string& address) = 0;

    // After a ticket, on the address's open link: asks the printer to answer
    // once everything sent on the link so far has printed (its process ID).
    // The link then outlives the document until the answer comes, and the
    // ticket's fate is told by takeConfirmations(). False when not asked.
    virtual bool askForConfirmation(const std::string& /*address*/, std::int64_t /*ticket*/) { return false; }
    // Whether tickets sent to the address wait for the printer's answer.
    virtual bool awaitsConfirmation(const std::string& /*address*/) { return false; }
    // What the printers answered (or can no longer answer) since the last
    // call, without waiting for anything that has not come.
    virtual std::vector<TicketConfirmation> takeConfirmations() { return {}; }
};

} // namespace kovra
