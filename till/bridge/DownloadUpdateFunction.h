#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// downloadUpdate: Starts the updater with the given parameters once the user agrees; always true.
class DownloadUpdateFunction final : public DeviceFunction {
public:
    explicit DownloadUpdateFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    TillDevices& m_devices;
};

} // namespace kovra
