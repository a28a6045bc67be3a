#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// printTask: Prints a whole print task document (JSON).
class PrintTaskFunction final : public DeviceFunction {
public:
    explicit PrintTaskFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
