/*
 * Sends a drawer pulse through the local printer named by the first argument and answers with the
 * outcome as a boolean.
 */
#include "till/bridge/OpenCashDrawFunction.h"

#include "till/bridge/LocalPrinters.h"

#include <optional>
#include <string>

namespace kovra {

DeviceResult OpenCashDrawFunction::execute(const DeviceArguments& arguments) {
    // Stays empty unless there are exactly four arguments, so two or three never give partly
    // filled parameters.
    std::optional<LocalPrinterOperations::DrawerParameters> parameters;
    if (arguments.count() == 4)
        parameters = LocalPrinterOperations::DrawerParameters{arguments.integer(1), arguments.integer(2),
                                                              arguments.integer(3)};
    return DeviceResult::boolean(localPrinters(m_devices).openCashDraw(arguments.utf16(0), parameters));
}

} // namespace kovra
