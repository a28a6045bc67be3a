#include "till/bridge/TillDevices.h"

#include "till/printer/DeviceLock.h"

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
    DeviceLock::Guard guard(DeviceLock::mutex());
    // Network printers print with this command set; reloading it undoes
    // whatever earlier printing wrote into it.
    printers.reloadKitchenProfile();
}

void TillDevices::contextReleased() {
    DeviceLock::Guard guard(DeviceLock::mutex());
    // Any frame's release closes every spooler printer of the process; the
    // entries and their command sets stay. The kitchen slots keep their
    // sockets and addresses but forget that they were made.
    printers.closeAllPrinters();
    kitchenSlots.onContextReleased();
}

void TillDevices::printTaskMessageReceived() {
    {
        DeviceLock::Guard guard(DeviceLock::mutex());
        kitchenList.printKitchenList();
    }
    printTasks.startRetryWorker();
}

} // namespace kovra
