#pragma once

#include "platform/network/TcpNetwork.h"
#include "till/network-printers/AwaitedConfirmation.h"
#include "till/network-printers/NetPrinterLink.h"
#include "till/network-printers/NetTimeouts.h"
#include "till/print-tasks/PrintTaskStatus.h"
#include "till/print-tasks/TicketConfirmation.h"
#include "till/printer/PrinterCondition.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The connections of print task documents to network printers, one per
// printer address, from the document's first task for that printer to the
// end of the document.
//
//   if (links.openTaskLink(address) == PrintTaskStatus::Ok)
//       status = links.sendOnTaskLink(address, bytes);
//   ...
//   links.closeTaskLinks(); // at the end of every document
//
// A link on which the printer was asked to confirm tickets (a process ID)
// outlives its document until the answer comes: the answer can come only on
// that connection, and the next document for the printer goes on it too.
//
// Safe to call from several threads; each call runs alone.
class PrinterLinkTable {
public:
    explicit PrinterLinkTable(TcpNetwork& network, NetTimeouts timeouts = {});

    // Connects to port 9100 of the address, unless this document already holds
    // a link to it. A failed attempt leaves nothing behind, so the next one
    // connects afresh. Returns Ok (connected, may be sent on) or
    // PrinterNoAnswer (keep the document for a retry).
    PrintTaskStatus::Code openTaskLink(std::string_view address);

    // Sends every byte on the address's link. Returns Ok, or SendFailed when
    // the printer did not take them all; without a link nothing is sent and
    // the answer is Ok.
    PrintTaskStatus::Code sendOnTaskLink(std::string_view address, std::span<const std::uint8_t> bytes);
    PrintTaskStatus::Code sendOnTaskLink(std::string_view address, std::string_view bytes);

    // After a ticket: every byte on the address's link reached the printer
    // and the link still stands. False without a link.
    bool confirmDelivery(std::string_view address);

    // The printer's real-time status on the address's link (answered = false
    // without a link, or when it gives none within `timeout`).
    PrinterCondition askStatus(std::string_view address, std::chrono::milliseconds timeout);

    // After a ticket on the address's link: asks the printer for a process
    // ID answer, which confirms this ticket and those sent on the link
    // before it. False without a link; a request that cannot be sent ends
    // in a confirmation that can no longer come.
    bool askForConfirmation(std::string_view address, std::int64_t ticket);
    bool awaitsConfirmation(std::string_view address) const;
    // What the printers answered (or can no longer answer) since the last
    // call, reading only what has arrived. A link kept for its answer alone
    // is closed once it is decided.
    std::vector<TicketConfirmation> takeConfirmations();
    // The status of a printer that is to confirm tickets, asked on their
    // link (a printer that takes one connection at a time would not answer
    // a second); one that does not answer there cannot confirm them any
    // more. nullopt when the address awaits no confirmation.
    std::optional<PrinterCondition> askAwaitingPrinter(std::string_view address,
                                                       std::chrono::milliseconds timeout);

    // Ends and forgets every link, except those kept for a confirmation.
    void closeTaskLinks();

    std::size_t openLinkCount() const;

private:
    using Links = std::map<std::string, NetPrinterLink, std::less<>>;

    // Takes what arrived on an awaiting link; true when it is decided.
    bool settle(const std::string& address, NetPrinterLink& link, AwaitedConfirmation& awaited);
    void decide(const std::string& address, bool printed, std::string why);
    // Closes a link that only waited for its answer; one in a document's
    // hands stays until that document ends.
    Links::iterator closeIfKept(Links::iterator link);
    AwaitedConfirmation::Clock::time_point giveUpAt() const;

    TcpNetwork& m_network;
    NetTimeouts m_timeouts;
    mutable std::mutex m_mutex;
    Links m_links;
    std::map<std::string, AwaitedConfirmation, std::less<>> m_awaited;
    // Links whose document ended while their answer was awaited.
    std::set<std::string, std::less<>> m_kept;
    std::vector<TicketConfirmation> m_decided;
    unsigned m_processIds = 0;
};

} // namespace kovra
