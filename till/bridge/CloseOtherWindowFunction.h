#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// closeOtherWindow: Asks the first window with exactly this title to close; true whether or not one was
// found.
class CloseOtherWindowFunction final : public DeviceFunction {
public:
    explicit CloseOtherWindowFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
