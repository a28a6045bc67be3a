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

void TillDevices::contextReleased(PageId page) {
    DeviceLock::Guard guard(deviceLock);
    // A till document's release closes the spooler printers its page opened:
    // a popup (the customer display) reloading must not cut off the main
    // page's receipt. The entries and their command sets stay. The kitchen
    // slots keep their sockets and addresses but forget that they were made.
    printers.closePrintersOpenedBy(page);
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
