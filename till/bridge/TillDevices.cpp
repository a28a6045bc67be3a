#include "till/bridge/TillDevices.h"

namespace kovra {

PlatformServices TillDevices::withDialogs(const PlatformServices& given, DialogsOutsideDeviceLock& dialogs) {
    return PlatformServices{.messageBox = dialogs,
                            .fileChooser = dialogs,
                            .spooler = given.spooler,
                            .windowManager = given.windowManager,
                            .serialPorts = given.serialPorts,
                            .tcpNetwork = given.tcpNetwork,
                            .networkInterfaces = given.networkInterfaces,
                            .printerQueues = given.printerQueues,
                            .serviceManager = given.serviceManager};
}

// The hooks are entry points into the device state like the page's calls,
// and take the DeviceLock for the same reason: the print task retry worker
// may be running a document.
void TillDevices::contextCreated() {
    DeviceLock::Guard guard(deviceLock);
    // Network printers print with this command set; reloading it undoes
    // whatever earlier printing wrote into it.
    printers.reloadKitchenProfile();
}

void TillDevices::contextReleased() {
    DeviceLock::Guard guard(deviceLock);
    // Any frame's release closes every spooler printer of the process; the
    // entries and their command sets stay. The kitchen slots keep their
    // sockets and addresses but forget that they were made.
    printers.closeAllPrinters();
    kitchenSlots.onContextReleased();
}

void TillDevices::printTaskMessageReceived() {
    {
        DeviceLock::Guard guard(deviceLock);
        kitchenList.printKitchenList();
    }
    printTasks.startRetryWorker();
}

} // namespace kovra
