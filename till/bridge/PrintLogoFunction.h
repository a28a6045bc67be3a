#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// printLogo: Prints a Base64 image as raster graphics on an open spooler printer.
class PrintLogoFunction final : public DeviceFunction {
public:
    explicit PrintLogoFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
