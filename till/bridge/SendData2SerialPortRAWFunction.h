#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// sendData2SerialPortRAW: Asks a serial printer for its error status; true when it answered.
class SendData2SerialPortRAWFunction final : public DeviceFunction {
public:
    explicit SendData2SerialPortRAWFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
