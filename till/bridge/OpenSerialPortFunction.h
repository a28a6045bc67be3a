#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// openSerialPort: Opens the named port (closing the open one first); false when it cannot.
class OpenSerialPortFunction final : public DeviceFunction {
public:
    explicit OpenSerialPortFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
