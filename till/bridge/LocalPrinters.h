#pragma once

#include "till/bridge/TillDevices.h"
#include "till/printer/LocalPrinterOperations.h"

namespace kovra {

// The direct printer operations over the process's printers and services.
inline LocalPrinterOperations localPrinters(TillDevices& devices) {
    return LocalPrinterOperations(devices.printers, devices.services.spooler, devices.services.messageBox,
                                  devices.drawerPulse);
}

} // namespace kovra
