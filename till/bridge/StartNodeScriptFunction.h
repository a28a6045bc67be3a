#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// startNodeScript: Starts the Node.js companion service from the current directory.
class StartNodeScriptFunction final : public DeviceFunction {
public:
    explicit StartNodeScriptFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
