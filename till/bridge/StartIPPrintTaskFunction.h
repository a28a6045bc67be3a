#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// startIPPrintTask: Names the network printer of a kitchen slot.
class StartIPPrintTaskFunction final : public DeviceFunction {
public:
    explicit StartIPPrintTaskFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
