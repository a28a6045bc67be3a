#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// rollPaperByNet: Feeds paper on the printer of a kitchen slot.
class RollPaperByNetFunction final : public DeviceFunction {
public:
    explicit RollPaperByNetFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
