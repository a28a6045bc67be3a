#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// endPrintTask: Ends the document and closes the printer.
class EndPrintTaskFunction final : public DeviceFunction {
public:
    explicit EndPrintTaskFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
