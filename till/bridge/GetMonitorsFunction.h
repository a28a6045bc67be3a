#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// getMonitors: The number of monitors on the desktop.
class GetMonitorsFunction final : public DeviceFunction {
public:
    explicit GetMonitorsFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
