#pragma once

#include "till/bridge/DeviceArguments.h"
#include "till/bridge/DeviceResult.h"
#include "till/printer/PrinterSession.h"

#include <cstddef>
#include <span>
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

// The behaviour of one native function. The argument count has already been
// checked against its row when it runs, under the DeviceLock; everything it
// remembers between calls is process-wide device state.
using NativeFunction = DeviceResult (*)(TillDevices& devices, const DeviceArguments& arguments);

// One native function of the page's window.
struct FunctionRow {
    std::string_view name;
    CountRule rule;
    NativeFunction run;
};

// The functions by domain, each table in its own file.
std::span<const FunctionRow> printerFunctions();        // PrinterFunctions.cpp
std::span<const FunctionRow> networkKitchenFunctions(); // NetworkKitchenFunctions.cpp
std::span<const FunctionRow> printTaskImageFunctions(); // PrintTaskImageFunctions.cpp
std::span<const FunctionRow> serialFunctions();         // SerialFunctions.cpp
std::span<const FunctionRow> desktopFunctions();        // DesktopFunctions.cpp

// Every native function of the page, once, in registration order.
const std::vector<FunctionRow>& functionTable();

// Runs one call as the page makes it: the count rule first, then the function
// under the DeviceLock. A function that throws answers undefined; nothing
// escapes into the page. The printers the call leaves open are the calling
// page's.
DeviceResult callDeviceFunction(const FunctionRow& row, TillDevices& devices,
                                const DeviceArguments& arguments, PageId callingPage = noPage);

} // namespace kovra
