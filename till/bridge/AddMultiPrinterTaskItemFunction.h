#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// addMultiPrinterTaskItem: Queues one kitchen ticket for the printer of a kitchen slot.
class AddMultiPrinterTaskItemFunction final : public DeviceFunction {
public:
    explicit AddMultiPrinterTaskItemFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
