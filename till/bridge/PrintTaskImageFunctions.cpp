// Print task documents and images.

#include "till/bridge/FunctionTable.h"
#include "till/bridge/TillDevices.h"
#include "till/jobs/LogoPrinter.h"

#include <array>

namespace kovra {

namespace {

DeviceResult printLogo(TillDevices& devices, const DeviceArguments& arguments) {
    // The page is told nothing of the outcome: true once the call was made.
    LogoPrinter(devices.printers).printLogo(arguments.utf16(0), arguments.utf8(1));
    return DeviceResult::boolean(true);
}

DeviceResult checkImage(TillDevices&, const DeviceArguments& arguments) {
    return DeviceResult::boolean(LogoPrinter::checkImage(arguments.utf8(0)));
}

DeviceResult printTask(TillDevices& devices, const DeviceArguments& arguments) {
    // Failures are not the page's business: unreachable printers are retried,
    // malformed documents reported on standard error.
    devices.printTasks.runPrintTask(arguments.utf16(0));
    return DeviceResult::nothing();
}

} // namespace

std::span<const FunctionRow> printTaskImageFunctions() {
    static const std::array rows = {
        FunctionRow{"printLogo", CountRule::exactly(2), printLogo},
        FunctionRow{"checkImage", CountRule::exactly(1), checkImage},
        FunctionRow{"printTask", CountRule::atLeast(1, DeviceResult::nothing()), printTask},
    };
    return rows;
}

} // namespace kovra
