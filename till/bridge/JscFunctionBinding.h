#pragma once

#include "till/bridge/FunctionTable.h"

#include <jsc/jsc.h>

namespace kovra {

class TillDevices;

// Puts the native functions on a context's window: one JavaScript function per
// row of the function table, bound to the row, the process's devices and the
// calling page, stored as an ordinary writable, enumerable, deletable
// property.
class JscFunctionBinding {
public:
    static void installAll(JSCContext* context, TillDevices& devices, PageId page);

    // Arguments as the device functions read them, and their results as the
    // page sees them.
    static DeviceArguments argumentsFrom(GPtrArray* values);
    static JSCValue* toJavaScript(JSCContext* context, const DeviceResult& result);
};

} // namespace kovra
