/*
 * Passes the first argument to LogoPrinter as UTF-8 and returns its verdict as a boolean.
 */
#include "till/bridge/CheckImageFunction.h"

#include "till/jobs/LogoPrinter.h"

namespace kovra {

DeviceResult CheckImageFunction::execute(const DeviceArguments& arguments) {
    return DeviceResult::boolean(LogoPrinter::checkImage(arguments.utf8(0)));
}

} // namespace kovra
