/*
 * Returns the model names from the shared printers' profiles as an array of strings.
 */
#include "till/bridge/GetPrinterModelListFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult GetPrinterModelListFunction::execute(const DeviceArguments&) {
    return DeviceResult::strings(m_devices.printers.profiles().modelNames());
}

} // namespace kovra
