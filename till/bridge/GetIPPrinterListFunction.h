#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// getIPPrinterList: Finds the network printers on the till's own subnets.
class GetIPPrinterListFunction final : public DeviceFunction {
public:
    explicit GetIPPrinterListFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
