/*
 * Prints the shared kitchen list and returns no value, so the page learns nothing of the outcome.
 */
#include "till/bridge/PrintMultiKitchenTaskListFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult PrintMultiKitchenTaskListFunction::execute(const DeviceArguments&) {
    m_devices.kitchenList.printKitchenList();
    return DeviceResult::nothing();
}

} // namespace kovra
