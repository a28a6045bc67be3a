/*
 * Asks the devices' own services for the file, since their dialogs are shown outside the
 * DeviceLock; a missing path becomes an empty result.
 */
#include "till/bridge/SelectFileFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult SelectFileFunction::execute(const DeviceArguments&) {
    const std::optional<std::string> path =
        m_devices.services.fileChooser.chooseExistingFile({"MP3文件", "*.mp3"});
    if (!path)
        return DeviceResult::nothing();
    return DeviceResult::string(*path);
}

} // namespace kovra
