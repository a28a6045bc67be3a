#include "till/network-printers/KitchenTaskList.h"

#include "platform/text/Codepage.h"

namespace kovra {

void KitchenTaskList::add(KitchenTaskItem item) {
    m_items.push_back(std::move(item));
}

std::size_t KitchenTaskList::size() const {
    return m_items.size();
}

std::vector<Bytes> KitchenTaskList::itemCommands(const KitchenTaskItem& item, PrinterProfile& profile) {
    std::vector<Bytes> commands;
    if (item.alert == 1)
        commands.emplace_back(EscPosCommands::kitchenAlert);
    if (!item.head.empty())
        commands.push_back(Codepage::toGbk(item.head));
    commands.push_back(EscPosCommands::sizeCommand(profile, item.size));
    if (!item.text.empty())
        commands.push_back(Codepage::toGbk(item.text));
    commands.push_back(EscPosCommands::normalSizeCommand(profile));
    if (item.feed > 0) {
        // The amount goes into the roll command as it is, not in lines.
        for (Bytes& command : EscPosCommands::dotFeedCommands(profile, item.feed))
            commands.push_back(std::move(command));
    }
    if (item.cut)
        commands.push_back(EscPosCommands::cutCommand(profile, true));
    return commands;
}

void KitchenTaskList::printItem(const KitchenTaskItem& item, PrinterProfile& profile) {
    // The slot table has six entries; a ticket for another number has no
    // printer and must not touch the profile either.
    if (!KitchenSlots::validSlot(item.slot))
        return;
    for (const Bytes& command : itemCommands(item, profile)) {
        if (!m_slots.sendOnSlot(item.slot, command))
            return; // the rest of a ticket the printer did not take is lost anyway
    }
}

void KitchenTaskList::printKitchenList() {
    if (m_items.empty())
        return;
    if (m_slots.connectKitchenSlots() != KitchenSlots::allConnected)
        return;
    PrinterProfile& profile = m_printers.kitchenProfile();
    while (!m_items.empty()) {
        printItem(m_items.front(), profile);
        m_items.pop_front();
    }
    m_slots.closeKitchenSlots();
}

} // namespace kovra
