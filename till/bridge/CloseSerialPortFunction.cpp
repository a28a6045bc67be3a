/*
 * Closes the shared serial port, ignoring all arguments and returning no result.
 */
#include "till/bridge/CloseSerialPortFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult CloseSerialPortFunction::execute(const DeviceArguments&) {
    m_devices.serialPort.close();
    return DeviceResult::nothing();
}

} // namespace kovra
