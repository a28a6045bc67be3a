#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// getPrinterStatus: False when the opened printer, or a job it is printing, reports an error.
class GetPrinterStatusFunction final : public DeviceFunction {
public:
    explicit GetPrinterStatusFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
