#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// startPrintTask: Opens the printer if needed and starts a RAW document and its page.
class StartPrintTaskFunction final : public DeviceFunction {
public:
    explicit StartPrintTaskFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
