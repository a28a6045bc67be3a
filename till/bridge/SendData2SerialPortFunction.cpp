/*
 * Forwards an integer and a UTF-16 text to the process-wide serial port service and returns its
 * boolean answer.
 */
#include "till/bridge/SendData2SerialPortFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult SendData2SerialPortFunction::execute(const DeviceArguments& arguments) {
    return DeviceResult::boolean(
        m_devices.serialPort.sendDisplayText(arguments.integer(0), arguments.utf16(1)));
}

} // namespace kovra
