/*
 * Returns the shared serial port's list of names as an array.
 */
#include "till/bridge/ListSerialPortFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult ListSerialPortFunction::execute(const DeviceArguments&) {
    return DeviceResult::strings(m_devices.serialPort.listPorts());
}

} // namespace kovra
