#pragma once

#include "till/network-printers/KitchenSlots.h"
#include "till/network-printers/KitchenTaskItem.h"
#include "till/print-tasks/SendOutcome.h"
#include "till/printer/EscPosCommands.h"
#include "till/printer/PrinterRegistry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

class NetworkTaskLinks;
class PrintJournal;
class PrinterHealth;
class PrinterLinkTable;

// The kitchen tickets of the page's orders, kept in the print journal until
// one run connects all kitchen printers and prints every ticket on its
// slot's printer. A ticket the printer did not take whole stays in the
// journal and goes out again, as a reprint, with the next run.
//
// The items of a till that ended before printing them are sent by the
// retry worker to the address their slot had (sendKitchenTicket).
class KitchenTaskList final : public KitchenTicketOutput {
public:
    KitchenTaskList(KitchenSlots& slots, PrinterRegistry& printers, PrintJournal& journal,
                    PrinterLinkTable& links, std::string reprintHeader)
        : m_slots(slots), m_printers(printers), m_journal(journal), m_links(links),
          m_reprintHeader(std::move(reprintHeader)) {}

    // Queues the item at the back, durably. Like every operation here, it
    // runs under the DeviceLock that the caller holds.
    void add(const KitchenTaskItem& item);

    // Connects the kitchen slots and prints every item, in order, then closes
    // the slots. When a printer cannot be connected (the user has been told)
    // nothing is printed and the list stays queued. Items whose slot has no
    // printer are dropped.
    void printKitchenList();

    std::size_t size() const;

    // The sends of one item, in order, with the "MULTIKITCHEN" profile; each
    // element goes out as one send.
    static std::vector<Bytes> itemCommands(const KitchenTaskItem& item, PrinterProfile& profile);

    SendOutcome sendKitchenTicket(const std::string& body, bool reprint) override;

    // Who hears how the kitchen printers are after a list, and the memory of
    // the printers that answer no status, shared with the network tickets.
    // Until set, a list counts as sent once its printers have acknowledged
    // every byte.
    void watchPrinters(PrinterHealth& health, NetworkTaskLinks& statusMemory) {
        m_health = &health;
        m_statusMemory = &statusMemory;
    }

private:
    struct TakenTicket {
        std::int64_t id = 0;
        std::string printer;
    };

    // Records the tickets a slot's printer took whole by what it says of
    // itself now.
    void settleSlot(std::int32_t slot, const std::vector<TakenTicket>& taken);
    PrinterCondition askSlotPrinter(std::int32_t slot);
    // The item's sends, headed by the reprint line when it is printed again.
    std::vector<Bytes> ticketCommands(const KitchenTaskItem& item, bool reprint,
                                      PrinterProfile& profile) const;
    bool printItem(const KitchenTaskItem& item, bool reprint, PrinterProfile& profile);

    KitchenSlots& m_slots;
    PrinterRegistry& m_printers;
    PrintJournal& m_journal;
    PrinterLinkTable& m_links;
    std::string m_reprintHeader;
    PrinterHealth* m_health = nullptr;
    NetworkTaskLinks* m_statusMemory = nullptr;
};

} // namespace kovra
