/*
 * Passes the first two arguments, printer and then model, to the local printer operations and
 * answers with a boolean.
 */
#include "till/bridge/OpenPrinterWithModelFunction.h"

#include "till/bridge/LocalPrinters.h"

namespace kovra {

DeviceResult OpenPrinterWithModelFunction::execute(const DeviceArguments& arguments) {
    return DeviceResult::boolean(
        localPrinters(m_devices).openPrinterWithModel(arguments.utf16(0), arguments.utf16(1)));
}

} // namespace kovra
