#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// getPrinterList: The printers the page may print on; starts the print scheduler when it is not running.
class GetPrinterListFunction final : public DeviceFunction {
public:
    explicit GetPrinterListFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
