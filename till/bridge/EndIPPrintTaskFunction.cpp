/*
 * Hands the call to the shared kitchen slots; the page gets undefined back.
 */
#include "till/bridge/EndIPPrintTaskFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult EndIPPrintTaskFunction::execute(const DeviceArguments&) {
    m_devices.kitchenSlots.endIPPrintTask();
    return DeviceResult::nothing();
}

} // namespace kovra
