#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// printTextByNet: Prints text on the printer of a kitchen slot, enlarged when a size keyword is the third of
// exactly three arguments.
class PrintTextByNetFunction final : public DeviceFunction {
public:
    explicit PrintTextByNetFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
