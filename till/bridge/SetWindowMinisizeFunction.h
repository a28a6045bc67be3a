#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// setWindowMinisize: Minimises the first window with exactly this title; true whether or not one was found.
class SetWindowMinisizeFunction final : public DeviceFunction {
public:
    explicit SetWindowMinisizeFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
