#pragma once

#include "till/bridge/DeviceArguments.h"
#include "till/bridge/DeviceResult.h"

namespace kovra {

// The handler behind one native function on the page's window. The argument
// count has already been checked against the function's row of the function
// table when execute() runs; everything a function remembers between calls is
// process-wide device state, never the handler's own.
class DeviceFunction {
public:
    virtual ~DeviceFunction() = default;
    virtual DeviceResult execute(const DeviceArguments& arguments) = 0;
};

} // namespace kovra
