#include "till/bridge/CutPaperByNetFunction.h"

#include "till/bridge/TillDevices.h"
#include "till/jobs/NetSlotOperations.h"

namespace kovra {

DeviceResult CutPaperByNetFunction::execute(const DeviceArguments& arguments) {
    // The second argument's value is never read; three or more cut nothing.
    if (arguments.count() <= 2) {
        NetSlotOperations(m_devices.kitchenSlots, m_devices.printers)
            .cutPaperByNet(arguments.integer(0), arguments.count() == 2);
    }
    return DeviceResult::nothing();
}

} // namespace kovra
