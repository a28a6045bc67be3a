/*
 * Passes the first two arguments to the shared printers; the page gets undefined, whatever the
 * loading yields.
 */
#include "till/bridge/GetPrinterDiffConfigFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult GetPrinterDiffConfigFunction::execute(const DeviceArguments& arguments) {
    m_devices.printers.loadProfile(arguments.utf16(0), arguments.utf16(1));
    return DeviceResult::nothing();
}

} // namespace kovra
