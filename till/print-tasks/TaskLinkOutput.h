#pragma once

#include "till/print-tasks/PrintTaskStatus.h"
#include "till/printer/PrinterCondition.h"

#include <optional>
#include <string>
#include <string_view>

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
    virtual PrinterCondition probe(const std::string& address) = 0;
};

} // namespace kovra
