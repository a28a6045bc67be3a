/*
 * Minimises a window by its UTF-8 title under the DeviceLock, which the guard holds until the
 * return; the answer is a constant true.
 */
#include "till/bridge/SetWindowMinisizeFunction.h"

#include "till/bridge/TillDevices.h"
#include "till/printer/DeviceLock.h"

namespace kovra {

DeviceResult SetWindowMinisizeFunction::execute(const DeviceArguments& arguments) {
    const DeviceLock::Guard guard(DeviceLock::mutex());
    m_devices.services.windowManager.minimizeWindow(arguments.utf8(0));
    return DeviceResult::boolean(true);
}

} // namespace kovra
