#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// printTagContent: Prints one line of text followed by CR LF.
class PrintTagContentFunction final : public DeviceFunction {
public:
    explicit PrintTagContentFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
