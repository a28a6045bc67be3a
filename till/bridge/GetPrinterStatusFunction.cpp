/*
 * Puts the first argument to a check that sees both the till's shared printers and the platform's
 * print queues.
 */
#include "till/bridge/GetPrinterStatusFunction.h"

#include "till/bridge/TillDevices.h"
#include "till/peripherals/PrinterStatusCheck.h"

namespace kovra {

DeviceResult GetPrinterStatusFunction::execute(const DeviceArguments& arguments) {
    return DeviceResult::boolean(
        PrinterStatusCheck(m_devices.printers, m_devices.services.printerQueues).isFine(arguments.utf16(0)));
}

} // namespace kovra
