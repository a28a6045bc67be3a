#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// openPrinterWithModel: Opens a spooler printer and loads its model's profile.
class OpenPrinterWithModelFunction final : public DeviceFunction {
public:
    explicit OpenPrinterWithModelFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
