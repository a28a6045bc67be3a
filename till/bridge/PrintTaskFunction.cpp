#include "till/bridge/PrintTaskFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult PrintTaskFunction::execute(const DeviceArguments& arguments) {
    // Failures are not the page's business: unreachable printers are retried,
    // malformed documents reported on standard error.
    m_devices.printTasks.runPrintTask(arguments.utf16(0));
    return DeviceResult::nothing();
}

} // namespace kovra
