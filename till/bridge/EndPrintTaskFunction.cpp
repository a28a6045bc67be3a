/*
 * Passes the first argument to the local printers and returns their answer as a boolean.
 */
#include "till/bridge/EndPrintTaskFunction.h"

#include "till/bridge/LocalPrinters.h"

namespace kovra {

DeviceResult EndPrintTaskFunction::execute(const DeviceArguments& arguments) {
    return DeviceResult::boolean(localPrinters(m_devices).endPrintTask(arguments.utf16(0)));
}

} // namespace kovra
