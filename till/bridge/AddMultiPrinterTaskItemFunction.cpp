/*
 * Builds a kitchen ticket from seven positional arguments, converting its texts from UTF-16 to the
 * ANSI code page, and moves it into the shared kitchen list. Nothing is printed in this call.
 */
#include "till/bridge/AddMultiPrinterTaskItemFunction.h"

#include "platform/Codepage.h"
#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult AddMultiPrinterTaskItemFunction::execute(const DeviceArguments& arguments) {
    KitchenTaskItem item;
    item.slot = arguments.integer(0);
    item.head = Codepage::utf16ToAnsi(arguments.utf16(1));
    item.text = Codepage::utf16ToAnsi(arguments.utf16(2));
    item.size = Codepage::utf16ToAnsi(arguments.utf16(3));
    item.feed = arguments.integer(4);
    item.cut = arguments.boolean(5);
    item.alert = arguments.integer(6);
    m_devices.kitchenList.add(std::move(item));
    return DeviceResult::nothing();
}

} // namespace kovra
