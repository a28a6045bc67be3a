/*
 * Asks the window manager for its monitor count afresh on each call.
 */
#include "till/bridge/GetMonitorsFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult GetMonitorsFunction::execute(const DeviceArguments&) {
    return DeviceResult::integer(m_devices.services.windowManager.monitorCount());
}

} // namespace kovra
