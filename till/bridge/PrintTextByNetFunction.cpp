/*
 * Prints text on the kitchen slot numbered by the first argument and returns no value, whatever
 * happens.
 */
#include "till/bridge/PrintTextByNetFunction.h"

#include "till/bridge/TillDevices.h"
#include "till/jobs/NetSlotOperations.h"

#include <optional>
#include <string>

namespace kovra {

DeviceResult PrintTextByNetFunction::execute(const DeviceArguments& arguments) {
    std::optional<std::u16string> sizeKeyword;
    // With four arguments this test fails, so the third is ignored too.
    if (arguments.count() == 3)
        sizeKeyword = arguments.utf16(2);
    NetSlotOperations(m_devices.kitchenSlots, m_devices.printers)
        .printTextByNet(arguments.integer(0), arguments.utf16(1), sizeKeyword);
    return DeviceResult::nothing();
}

} // namespace kovra
