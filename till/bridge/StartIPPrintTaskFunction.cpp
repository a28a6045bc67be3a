/*
 * Converts the UTF-16 name to the ANSI code page before the kitchen slots receive it with the
 * integer, and returns their boolean.
 */
#include "till/bridge/StartIPPrintTaskFunction.h"

#include "platform/Codepage.h"
#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult StartIPPrintTaskFunction::execute(const DeviceArguments& arguments) {
    return DeviceResult::boolean(m_devices.kitchenSlots.startIPPrintTask(
        Codepage::utf16ToAnsi(arguments.utf16(0)), arguments.integer(1)));
}

} // namespace kovra
