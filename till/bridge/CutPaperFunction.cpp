/*
 * Turns the argument count into the cut mode: up to one gives false, two give true, more leave it
 * unset.
 */
#include "till/bridge/CutPaperFunction.h"

#include "till/bridge/LocalPrinters.h"

#include <optional>
#include <string>

namespace kovra {

DeviceResult CutPaperFunction::execute(const DeviceArguments& arguments) {
    std::optional<bool> alternative;
    if (arguments.count() <= 2)
        alternative = arguments.count() == 2;
    return DeviceResult::boolean(localPrinters(m_devices).cutPaper(arguments.utf16(0), alternative));
}

} // namespace kovra
