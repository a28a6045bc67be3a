#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// closeSerialPort: Closes the open serial port, if any.
class CloseSerialPortFunction final : public DeviceFunction {
public:
    explicit CloseSerialPortFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
