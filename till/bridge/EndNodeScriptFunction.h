#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// endNodeScript: Ends the companion service started last.
class EndNodeScriptFunction final : public DeviceFunction {
public:
    explicit EndNodeScriptFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
