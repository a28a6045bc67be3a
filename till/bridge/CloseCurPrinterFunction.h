#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// closeCurPrinter: Closes a printer and forgets its entry and profile.
class CloseCurPrinterFunction final : public DeviceFunction {
public:
    explicit CloseCurPrinterFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
