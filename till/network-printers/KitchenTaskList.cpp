#include "till/network-printers/KitchenTaskList.h"

#include "platform/text/Codepage.h"

namespace kovra {

namespace {

const Bytes kitchenAlert{0x1B, 0x43, 0x03, 0x01, 0x01};

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The kitchen feed: the profile's pre-feed as for any feed, then the feed
// amount itself as the roll parameter (not in lines of 7 dots).
std::vector<Bytes> kitchenFeed(PrinterProfile& profile, std::int32_t feed) {
    std::vector<Bytes> commands = EscPosCommands::feedCommands(profile, feed);
    commands.pop_back();
    profile.roll[2] = static_cast<Byte>(feed & 0xFF);
    commands.emplace_back(profile.roll.begin(), profile.roll.end());
    return commands;
}

} // namespace

void KitchenTaskList::add(KitchenTaskItem item) {
    m_items.push_back(std::move(item));
}

std::size_t KitchenTaskList::size() const {
    return m_items.size();
}

std::vector<Bytes> KitchenTaskList::itemCommands(const KitchenTaskItem& item, PrinterProfile& profile) {
    std::vector<Bytes> commands;
    if (item.alert == 1)
        commands.push_back(kitchenAlert);
    if (!item.head.empty())
        commands.push_back(bytesOf(Codepage::toGbk(item.head)));
    commands.push_back(EscPosCommands::sizeCommand(profile, item.size));
    if (!item.text.empty())
        commands.push_back(bytesOf(Codepage::toGbk(item.text)));
    commands.push_back(EscPosCommands::normalSizeCommand(profile));
    if (item.feed > 0) {
        for (Bytes& command : kitchenFeed(profile, item.feed))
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
