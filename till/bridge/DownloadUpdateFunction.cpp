/*
 * Passes the first argument to a launcher made for this call and ignores how the launch turned
 * out.
 */
#include "till/bridge/DownloadUpdateFunction.h"

#include "till/bridge/TillDevices.h"
#include "till/peripherals/UpdaterLauncher.h"

namespace kovra {

DeviceResult DownloadUpdateFunction::execute(const DeviceArguments& arguments) {
    UpdaterLauncher(m_devices.services.messageBox).confirmAndLaunch(arguments.utf8(0));
    return DeviceResult::boolean(true);
}

} // namespace kovra
