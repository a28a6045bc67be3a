/*
 * Delegates to the local printers over the shared devices and returns their answer as a boolean.
 */
#include "till/bridge/StartPrintTaskFunction.h"

#include "till/bridge/LocalPrinters.h"

namespace kovra {

DeviceResult StartPrintTaskFunction::execute(const DeviceArguments& arguments) {
    return DeviceResult::boolean(localPrinters(m_devices).startPrintTask(arguments.utf16(0)));
}

} // namespace kovra
