/*
 * Prints the second argument on the local printer named by the first and answers with the outcome
 * as a boolean.
 */
#include "till/bridge/PrintTextFunction.h"

#include "till/bridge/LocalPrinters.h"

#include <optional>
#include <string>

namespace kovra {

DeviceResult PrintTextFunction::execute(const DeviceArguments& arguments) {
    std::optional<std::u16string> sizeKeyword;
    // Four arguments leave the keyword empty, even though a third is present.
    if (arguments.count() == 3)
        sizeKeyword = arguments.utf16(2);
    return DeviceResult::boolean(
        localPrinters(m_devices).printText(arguments.utf16(0), arguments.utf16(1), sizeKeyword));
}

} // namespace kovra
