/*
 * Prints the second argument as a line on the local printer named by the first, answering with a
 * boolean.
 */
#include "till/bridge/PrintTagContentFunction.h"

#include "till/bridge/LocalPrinters.h"

namespace kovra {

DeviceResult PrintTagContentFunction::execute(const DeviceArguments& arguments) {
    return DeviceResult::boolean(
        localPrinters(m_devices).printTagContent(arguments.utf16(0), arguments.utf16(1)));
}

} // namespace kovra
