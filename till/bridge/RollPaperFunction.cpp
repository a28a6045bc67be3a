/*
 * Passes a UTF-16 text and an integer to the local printers' rollPaper and returns its answer as a
 * boolean.
 */
#include "till/bridge/RollPaperFunction.h"

#include "till/bridge/LocalPrinters.h"

namespace kovra {

DeviceResult RollPaperFunction::execute(const DeviceArguments& arguments) {
    return DeviceResult::boolean(
        localPrinters(m_devices).rollPaper(arguments.utf16(0), arguments.integer(1)));
}

} // namespace kovra
