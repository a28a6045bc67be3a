#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// printText: Prints text, enlarged when a size keyword is the third of exactly three arguments.
class PrintTextFunction final : public DeviceFunction {
public:
    explicit PrintTextFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
