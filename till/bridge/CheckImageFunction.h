#pragma once

#include "till/bridge/DeviceFunction.h"

namespace kovra {

class TillDevices;

// checkImage: Tells whether a Base64 image is 384 or 576 pixels wide.
class CheckImageFunction final : public DeviceFunction {
public:
    explicit CheckImageFunction(TillDevices&) {}
    DeviceResult execute(const DeviceArguments& arguments) override;
};

} // namespace kovra
