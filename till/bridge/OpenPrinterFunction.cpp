/*
 * Opens the local printer named by the first argument and answers with the outcome as a boolean.
 */
#include "till/bridge/OpenPrinterFunction.h"

#include "till/bridge/LocalPrinters.h"

namespace kovra {

DeviceResult OpenPrinterFunction::execute(const DeviceArguments& arguments) {
    return DeviceResult::boolean(localPrinters(m_devices).openPrinter(arguments.utf16(0)));
}

} // namespace kovra
