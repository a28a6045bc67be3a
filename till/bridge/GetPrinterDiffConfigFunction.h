#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// getPrinterDiffConfig: Loads a model's profile for a printer name, open or not.
class GetPrinterDiffConfigFunction final : public DeviceFunction {
public:
    explicit GetPrinterDiffConfigFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
