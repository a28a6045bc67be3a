#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// rollPaper: Feeds paper by a number of lines.
class RollPaperFunction final : public DeviceFunction {
public:
    explicit RollPaperFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
