/*
 * Builds commands from the kitchen profile and sends them straight to a slot, ignoring the result
 * of each send.
 */
#include "till/network-printers/KitchenSlotCommands.h"

#include "till/printer/EscPosCommands.h"

namespace kovra {

void KitchenSlotCommands::printText(std::int32_t slot, const std::string& text,
                                    const std::optional<std::string>& sizeKeyword) {
    if (!KitchenSlots::validSlot(slot))
        return;
    PrinterProfile& profile = m_printers.kitchenProfile();
    if (sizeKeyword)
        m_slots.sendOnSlot(slot, EscPosCommands::sizeCommand(profile, *sizeKeyword));
    // Without a keyword the text prints in the size the printer is already in. If a send fails,
    // sendOnSlot closes the slot and the sends after it do nothing.
    m_slots.sendOnSlot(slot, EscPosCommands::encodeText(text));
    // Sent with or without a keyword, so that no size carries over to the next text.
    m_slots.sendOnSlot(slot, EscPosCommands::normalSizeCommand(profile));
}

void KitchenSlotCommands::cutPaper(std::int32_t slot, bool alternative) {
    if (!KitchenSlots::validSlot(slot))
        return;
    m_slots.sendOnSlot(slot, EscPosCommands::cutCommand(m_printers.kitchenProfile(), alternative));
}

void KitchenSlotCommands::rollPaper(std::int32_t slot, std::int32_t lines) {
    if (!KitchenSlots::validSlot(slot))
        return;
    for (const Bytes& command : EscPosCommands::feedCommands(m_printers.kitchenProfile(), lines))
        m_slots.sendOnSlot(slot, command);
}

} // namespace kovra
