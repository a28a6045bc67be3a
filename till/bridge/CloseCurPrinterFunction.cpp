/*
 * Closes the printer named by the first argument and gives the page no result.
 */
#include "till/bridge/CloseCurPrinterFunction.h"

#include "till/bridge/LocalPrinters.h"

namespace kovra {

DeviceResult CloseCurPrinterFunction::execute(const DeviceArguments& arguments) {
    localPrinters(m_devices).closeCurPrinter(arguments.utf16(0));
    return DeviceResult::nothing();
}

} // namespace kovra
