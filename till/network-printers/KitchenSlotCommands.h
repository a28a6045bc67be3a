#pragma once

#include "till/network-printers/KitchenSlots.h"
#include "till/printer/PrinterRegistry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kovra {

// The page's direct commands to the printer of a kitchen slot, with the
// network printers' command set ("MULTIKITCHEN"). Each runs under the
// DeviceLock that its caller holds and sends each command as one send on the slot's socket
// as it stands: a slot that is not connected at that moment gets nothing, and
// nobody is told. A slot number outside the table does nothing at all.
class KitchenSlotCommands {
public:
    KitchenSlotCommands(KitchenSlots& slots, PrinterRegistry& printers)
        : m_slots(slots), m_printers(printers) {}

    // Size command (only with a keyword), the text, back to normal size.
    void printText(std::int32_t slot, const std::string& text, const std::optional<std::string>& sizeKeyword);
    // The cut command; the alternative cut sets its parameter to the profile's
    // cut p first.
    void cutPaper(std::int32_t slot, bool alternative);
    void rollPaper(std::int32_t slot, std::int32_t lines);

private:
    KitchenSlots& m_slots;
    PrinterRegistry& m_printers;
};

} // namespace kovra
