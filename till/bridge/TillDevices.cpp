#include "till/bridge/TillDevices.h"

namespace kovra {

void TillDevices::contextCreated() {
    // Network printers print with this command set; reloading it undoes
    // whatever earlier printing wrote into it.
    printers.reloadKitchenProfile();
}

void TillDevices::contextReleased() {
    // Any frame's release closes every spooler printer of the process; the
    // entries and their command sets stay.
    printers.closeAllPrinters();
}

void TillDevices::printTaskMessageReceived() {}

} // namespace kovra
