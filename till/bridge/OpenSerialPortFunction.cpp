/*
 * Opens the shared serial port by the name in the first argument and answers with a boolean.
 */
#include "till/bridge/OpenSerialPortFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult OpenSerialPortFunction::execute(const DeviceArguments& arguments) {
    return DeviceResult::boolean(m_devices.serialPort.open(arguments.utf8(0)));
}

} // namespace kovra
