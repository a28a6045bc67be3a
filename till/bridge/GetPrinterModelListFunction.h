#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// getPrinterModelList: Lists the printer models that have a profile file.
class GetPrinterModelListFunction final : public DeviceFunction {
public:
    explicit GetPrinterModelListFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
