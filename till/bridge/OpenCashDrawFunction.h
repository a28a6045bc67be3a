#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// openCashDraw: Sends the cash drawer pulse; exactly four arguments set its m, t1 and t2 first.
class OpenCashDrawFunction final : public DeviceFunction {
public:
    explicit OpenCashDrawFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
