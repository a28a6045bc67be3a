/*
 * Ignores its arguments: the serial port service makes the request itself and supplies the
 * boolean.
 */
#include "till/bridge/SendData2SerialPortRAWFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult SendData2SerialPortRAWFunction::execute(const DeviceArguments&) {
    return DeviceResult::boolean(m_devices.serialPort.requestPrinterStatus());
}

} // namespace kovra
