#pragma once

#include "platform/network/TcpNetwork.h"
#include "till/network-printers/NetPrinterLink.h"
#include "till/network-printers/NetTimeouts.h"
#include "till/print-tasks/PrintTaskStatus.h"
#include "till/printer/PrinterCondition.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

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

    // Ends and forgets every link.
    void closeTaskLinks();

    std::size_t openLinkCount() const;

private:
    TcpNetwork& m_network;
    NetTimeouts m_timeouts;
    mutable std::mutex m_mutex;
    std::map<std::string, NetPrinterLink, std::less<>> m_links;
};

} // namespace kovra
