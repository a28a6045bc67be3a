#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// sendData2SerialPort: Shows a text on a lamp of the serial customer display.
class SendData2SerialPortFunction final : public DeviceFunction {
public:
    explicit SendData2SerialPortFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
