// Print task documents and images.

#include "till/bridge/FunctionTable.h"
#include "till/bridge/TillDevices.h"
#include "till/raster/LogoPrinter.h"

#include <array>

namespace kovra {

namespace {

// Decoding and dithering an image take tens of milliseconds and touch no
// device state: the retry worker and the printers need not wait for them.
PackedRows packOutsideDeviceLock(std::string_view base64Image) {
    const DeviceLock::Released released;
    return LogoPrinter::packLogo(base64Image);
}

DeviceResult printLogo(TillDevices& devices, const DeviceArguments& arguments) {
    // The page is told nothing of the outcome: true once the call was made.
    const PackedRows rows = packOutsideDeviceLock(arguments.utf8View(1));
    LogoPrinter(devices.printers).printPackedLogo(arguments.utf8(0), rows);
    return DeviceResult::boolean(true);
}

DeviceResult checkImage(TillDevices&, const DeviceArguments& arguments) {
    const DeviceLock::Released released; // as above: no device state
    return DeviceResult::boolean(LogoPrinter::fitsPaperWidth(arguments.utf8View(0)));
}

DeviceResult printTask(TillDevices& devices, const DeviceArguments& arguments) {
    // Failures are not the page's business: unreachable printers are retried,
    // malformed documents reported on standard error.
    devices.printTasks.runPrintTask(arguments.utf8View(0));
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
