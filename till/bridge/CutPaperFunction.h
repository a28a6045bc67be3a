#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// cutPaper: Cuts the paper: the profile's cut with the name alone, its alternative cut with one more argument
// (whose value is never read), nothing with more.
class CutPaperFunction final : public DeviceFunction {
public:
    explicit CutPaperFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
