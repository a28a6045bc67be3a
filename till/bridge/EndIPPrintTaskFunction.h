#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// endIPPrintTask: Closes and clears every kitchen slot.
class EndIPPrintTaskFunction final : public DeviceFunction {
public:
    explicit EndIPPrintTaskFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
