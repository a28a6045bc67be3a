/*
 * Hands the title to the window manager and answers true without looking at any outcome.
 */
#include "till/bridge/CloseOtherWindowFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult CloseOtherWindowFunction::execute(const DeviceArguments& arguments) {
    m_devices.services.windowManager.closeWindow(arguments.utf8(0));
    return DeviceResult::boolean(true);
}

} // namespace kovra
