#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// cutPaperByNet: Cuts the paper on the printer of a kitchen slot; a second argument asks for the profile's
// alternative cut.
class CutPaperByNetFunction final : public DeviceFunction {
public:
    explicit CutPaperByNetFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
