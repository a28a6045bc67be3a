#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// selectFile: Lets the user pick an MP3 file; its full path, or nothing when cancelled.
class SelectFileFunction final : public DeviceFunction {
public:
    explicit SelectFileFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
