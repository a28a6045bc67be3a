// Windows, monitors, the file picker, the updater and the companion service.

#include "till/bridge/FunctionTable.h"
#include "till/bridge/TillDevices.h"
#include "till/peripherals/UpdaterLauncher.h"

#include <array>
#include <optional>
#include <string>

namespace kovra {

namespace {

// The answer is true regardless of what the window manager did, so the page cannot tell from it
// whether a window matched.
DeviceResult setWindowMinisize(TillDevices& devices, const DeviceArguments& arguments) {
    devices.services.windowManager.minimizeWindow(arguments.utf8(0));
    return DeviceResult::boolean(true);
}

// True says only that the call returned, not that the user agreed or that the updater started.
DeviceResult downloadUpdate(TillDevices& devices, const DeviceArguments& arguments) {
    UpdaterLauncher(devices.services.messageBox).confirmAndLaunch(arguments.utf8(0));
    return DeviceResult::boolean(true);
}

DeviceResult getMonitors(TillDevices& devices, const DeviceArguments&) {
    return DeviceResult::integer(devices.services.windowManager.monitorCount());
}

DeviceResult closeOtherWindow(TillDevices& devices, const DeviceArguments& arguments) {
    devices.services.windowManager.closeWindow(arguments.utf8(0));
    return DeviceResult::boolean(true);
}

DeviceResult startNodeScript(TillDevices& devices, const DeviceArguments&) {
    devices.nodeService.start();
    return DeviceResult::nothing();
}

DeviceResult endNodeScript(TillDevices& devices, const DeviceArguments&) {
    devices.nodeService.end();
    return DeviceResult::nothing();
}

// Without a chosen path the page gets no value, which keeps that case apart from any path string.
DeviceResult selectFile(TillDevices& devices, const DeviceArguments&) {
    const std::optional<std::string> path =
        devices.services.fileChooser.chooseExistingFile({"MP3文件", "*.mp3"});
    if (!path)
        return DeviceResult::nothing();
    return DeviceResult::string(*path);
}

} // namespace

// Ties each script name to its handler and its argument count rule. The handlers that read
// argument 0 ask for exactly one argument; those with an ignored count never look at their
// arguments. A new row should keep the two in step.
std::span<const FunctionRow> desktopFunctions() {
    // The array is static because the returned span only points at it; a plain local would be gone
    // after the return.
    static const std::array rows = {
        FunctionRow{"setWindowMinisize", CountRule::exactly(1), setWindowMinisize},
        FunctionRow{"downloadUpdate", CountRule::exactly(1), downloadUpdate},
        FunctionRow{"getMonitors", CountRule::ignored(), getMonitors},
        FunctionRow{"closeOtherWindow", CountRule::exactly(1), closeOtherWindow},
        FunctionRow{"startNodeScript", CountRule::ignored(), startNodeScript},
        FunctionRow{"endNodeScript", CountRule::ignored(), endNodeScript},
        FunctionRow{"selectFile", CountRule::ignored(), selectFile},
    };
    return rows;
}

} // namespace kovra
