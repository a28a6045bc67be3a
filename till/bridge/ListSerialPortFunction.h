#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// listSerialPort: The names of the serial ports that have hardware behind them.
class ListSerialPortFunction final : public DeviceFunction {
public:
    explicit ListSerialPortFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
