/*
 * Builds a listing for this one call from the platform's queues, services and message box, and
 * returns its result as an array.
 */
#include "till/bridge/GetPrinterListFunction.h"

#include "till/bridge/TillDevices.h"
#include "till/peripherals/PrinterListing.h"

namespace kovra {

DeviceResult GetPrinterListFunction::execute(const DeviceArguments&) {
    PlatformServices& services = m_devices.services;
    return DeviceResult::strings(
        PrinterListing(services.printerQueues, services.serviceManager, services.messageBox).listPrinters());
}

} // namespace kovra
