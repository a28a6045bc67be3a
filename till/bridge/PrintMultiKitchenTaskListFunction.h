/*
 * Declares the page function that prints the kitchen list held by the shared devices.
 */
#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// printMultiKitchenTaskList: Prints the queued kitchen tickets.
class PrintMultiKitchenTaskListFunction final : public DeviceFunction {
public:
    explicit PrintMultiKitchenTaskListFunction(TillDevices& devices) : m_devices(devices) {}
    DeviceResult execute(const DeviceArguments& arguments) override;

private:
    // Not owned: the devices must outlive this object.
    TillDevices& m_devices;
};

} // namespace kovra
