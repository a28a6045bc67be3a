#pragma once

#include "till/network-printers/KitchenSlots.h"
#include "till/network-printers/KitchenTaskItem.h"
#include "till/printer/EscPosCommands.h"
#include "till/printer/PrinterRegistry.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace kovra {

// The kitchen tickets of the page's orders, queued until one run connects all
// kitchen printers and prints every ticket on its slot's printer.
class KitchenTaskList {
public:
    KitchenTaskList(KitchenSlots& slots, PrinterRegistry& printers) : m_slots(slots), m_printers(printers) {}

    // Queues the item at the back. Like every operation here, it runs under
    // the DeviceLock that the caller holds.
    void add(KitchenTaskItem item);

    // Connects the kitchen slots and prints and removes every item, in order,
    // then closes the slots. When a printer cannot
    // be connected (the user has been told) nothing is printed and the list
    // stays queued. Items whose slot has no printer are dropped.
    void printKitchenList();

    std::size_t size() const;

    // The sends of one item, in order, with the "MULTIKITCHEN" profile; each
    // element goes out as one send.
    static std::vector<Bytes> itemCommands(const KitchenTaskItem& item, PrinterProfile& profile);

private:
    void printItem(const KitchenTaskItem& item, PrinterProfile& profile);

    KitchenSlots& m_slots;
    PrinterRegistry& m_printers;
    std::deque<KitchenTaskItem> m_items;
};

} // namespace kovra
