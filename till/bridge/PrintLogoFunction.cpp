#include "till/bridge/PrintLogoFunction.h"

#include "till/bridge/TillDevices.h"
#include "till/jobs/LogoPrinter.h"

namespace kovra {

DeviceResult PrintLogoFunction::execute(const DeviceArguments& arguments) {
    // The page is told nothing of the outcome: true once the call was made.
    LogoPrinter(m_devices.printers).printLogo(arguments.utf16(0), arguments.utf8(1));
    return DeviceResult::boolean(true);
}

} // namespace kovra
