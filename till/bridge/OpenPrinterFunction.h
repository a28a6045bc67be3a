#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// openPrinter: Opens a spooler printer for RAW output under its name; its profile stays as it was.
class OpenPrinterFunction final : public DeviceFunction {
public:
    explicit OpenPrinterFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
