// The serial customer display.

#include "till/bridge/FunctionTable.h"
#include "till/bridge/TillDevices.h"

#include <array>

namespace kovra {

namespace {

DeviceResult listSerialPort(TillDevices& devices, const DeviceArguments&) {
    return DeviceResult::strings(devices.serialPort.listPorts());
}

// The functions here share the one serialPort in the devices, so a port opened by one page is also
// the one that another page's sends and closes act on.
DeviceResult openSerialPort(TillDevices& devices, const DeviceArguments& arguments) {
    return DeviceResult::boolean(devices.serialPort.open(arguments.utf8(0)));
}

DeviceResult closeSerialPort(TillDevices& devices, const DeviceArguments&) {
    devices.serialPort.close();
    return DeviceResult::nothing();
}

DeviceResult sendData2SerialPort(TillDevices& devices, const DeviceArguments& arguments) {
    return DeviceResult::boolean(
        devices.serialPort.sendDisplayText(arguments.integer(0), arguments.utf8View(1)));
}

DeviceResult sendData2SerialPortRAW(TillDevices& devices, const DeviceArguments&) {
    return DeviceResult::boolean(devices.serialPort.requestPrinterStatus());
}

} // namespace

// The span only points at the rows. They are static, so it stays valid after the return and for as
// long as the process runs its functions.
std::span<const FunctionRow> serialFunctions() {
    // Each count rule has to cover the arguments its handler reads: openSerialPort reads index 0
    // and needs at least one, sendData2SerialPort reads 0 and 1, and the handlers under ignored()
    // read none.
    static const std::array rows = {
        FunctionRow{"listSerialPort", CountRule::ignored(), listSerialPort},
        FunctionRow{"openSerialPort", CountRule::atLeast(1), openSerialPort},
        FunctionRow{"closeSerialPort", CountRule::ignored(), closeSerialPort},
        FunctionRow{"sendData2SerialPort", CountRule::exactly(2, DeviceResult::boolean(true)),
                    sendData2SerialPort},
        FunctionRow{"sendData2SerialPortRAW", CountRule::ignored(), sendData2SerialPortRAW},
    };
    return rows;
}

} // namespace kovra
