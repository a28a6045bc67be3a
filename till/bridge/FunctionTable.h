#pragma once

#include "till/bridge/DeviceFunction.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace kovra {

class TillDevices;

// How a function checks its argument count, and what the page gets when the
// count does not fit.
struct CountRule {
    enum class Kind { Exactly, AtLeast, Ignored };
    Kind kind;
    std::size_t count;
    DeviceResult onWrongCount;

    static CountRule exactly(std::size_t count, DeviceResult onWrongCount = DeviceResult::boolean(false)) {
        return {Kind::Exactly, count, std::move(onWrongCount)};
    }
    static CountRule atLeast(std::size_t count, DeviceResult onWrongCount = DeviceResult::boolean(false)) {
        return {Kind::AtLeast, count, std::move(onWrongCount)};
    }
    static CountRule ignored() { return {Kind::Ignored, 0, DeviceResult::nothing()}; }

    bool admits(std::size_t argumentCount) const;
};

struct FunctionRow {
    std::string_view name;
    CountRule rule;
    std::unique_ptr<DeviceFunction> (*create)(TillDevices& devices);
};

// Every native function of the page, once, in registration order.
const std::vector<FunctionRow>& functionTable();

// Runs one call of a row's function: the count rule first, then the handler.
// Nothing a handler does, throwing included, reaches the page as an exception.
DeviceResult callDeviceFunction(const FunctionRow& row, DeviceFunction& function,
                                const DeviceArguments& arguments);

} // namespace kovra
