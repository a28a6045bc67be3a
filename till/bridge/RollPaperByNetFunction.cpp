/*
 * Hands two integer arguments to a temporary NetSlotOperations over the shared kitchen slots and
 * printers; the result tells the page nothing of the outcome.
 */
#include "till/bridge/RollPaperByNetFunction.h"

#include "till/bridge/TillDevices.h"
#include "till/jobs/NetSlotOperations.h"

namespace kovra {

DeviceResult RollPaperByNetFunction::execute(const DeviceArguments& arguments) {
    NetSlotOperations(m_devices.kitchenSlots, m_devices.printers)
        .rollPaperByNet(arguments.integer(0), arguments.integer(1));
    return DeviceResult::nothing();
}

} // namespace kovra
