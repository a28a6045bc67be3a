// The network printers: the six kitchen slots, the kitchen list that fans an
// order out to them, and discovery.

#include "till/bridge/FunctionTable.h"
#include "till/bridge/TillDevices.h"
#include "till/network-printers/KitchenSlotCommands.h"
#include "till/network-printers/NetPrinterDiscovery.h"

#include <array>
#include <optional>
#include <string>

namespace kovra {

namespace {

// Built anew for each call over the shared slots and printers and returned by value, so anything
// that must last between page calls has to live in TillDevices.
KitchenSlotCommands slotOperations(TillDevices& devices) {
    return KitchenSlotCommands(devices.kitchenSlots, devices.printers);
}

DeviceResult printTextByNet(TillDevices& devices, const DeviceArguments& arguments) {
    std::optional<std::string> sizeKeyword;
    // Only exactly three arguments carry a size keyword; with four, the third is ignored as well
    // and the text goes out without one.
    if (arguments.count() == 3)
        sizeKeyword = arguments.utf8(2);
    slotOperations(devices).printText(arguments.integer(0), arguments.utf8(1), sizeKeyword);
    return DeviceResult::nothing();
}

DeviceResult rollPaperByNet(TillDevices& devices, const DeviceArguments& arguments) {
    slotOperations(devices).rollPaper(arguments.integer(0), arguments.integer(1));
    return DeviceResult::nothing();
}

// One argument passes false to cutPaper and two pass true, so a call with (3, false) still passes
// true.
DeviceResult cutPaperByNet(TillDevices& devices, const DeviceArguments& arguments) {
    // The second argument's value is never read; three or more cut nothing.
    if (arguments.count() <= 2)
        slotOperations(devices).cutPaper(arguments.integer(0), arguments.count() == 2);
    // Reached with or without a cut, so the page cannot tell the two apart.
    return DeviceResult::nothing();
}

DeviceResult getIPPrinterList(TillDevices& devices, const DeviceArguments&) {
    NetPrinterDiscovery discovery(devices.services.networkInterfaces, devices.services.tcpNetwork,
                                  devices.services.messageBox);
    // An empty optional becomes no value at all, while a search that yields an empty list still
    // answers with a list.
    if (auto found = discovery.findPrinters())
        return DeviceResult::strings(std::move(*found));
    return DeviceResult::nothing();
}

DeviceResult startIPPrintTask(TillDevices& devices, const DeviceArguments& arguments) {
    // Fills the same kitchenSlots that the ByNet functions print through, until endIPPrintTask
    // clears them.
    return DeviceResult::boolean(
        devices.kitchenSlots.assignSlot(arguments.utf8View(0), arguments.integer(1)));
}

DeviceResult endIPPrintTask(TillDevices& devices, const DeviceArguments&) {
    devices.kitchenSlots.clearSlots();
    return DeviceResult::nothing();
}

// Only queues the item; printing waits for printMultiKitchenTaskList. The arguments are
// positional, and index 6 is why the table row asks for exactly seven.
DeviceResult addMultiPrinterTaskItem(TillDevices& devices, const DeviceArguments& arguments) {
    KitchenTaskItem item;
    item.slot = arguments.integer(0);
    item.head = arguments.utf8(1);
    item.text = arguments.utf8(2);
    item.size = arguments.utf8(3);
    item.feed = arguments.integer(4);
    item.cut = arguments.boolean(5);
    item.alert = arguments.integer(6);
    devices.kitchenList.add(std::move(item));
    return DeviceResult::nothing();
}

DeviceResult printMultiKitchenTaskList(TillDevices& devices, const DeviceArguments&) {
    devices.kitchenList.printKitchenList();
    return DeviceResult::nothing();
}

} // namespace

// The returned span merely points at the rows, so the array must be static; an ordinary local
// would leave it dangling.
std::span<const FunctionRow> networkKitchenFunctions() {
    // The count rules match the indexes that the handlers read: printTextByNet reads 0 and 1
    // unconditionally and so asks for at least 2, and reads 2 only after its own count check.
    static const std::array rows = {
        FunctionRow{"printTextByNet", CountRule::atLeast(2, DeviceResult::notHandled()), printTextByNet},
        FunctionRow{"rollPaperByNet", CountRule::exactly(2, DeviceResult::notHandled()), rollPaperByNet},
        FunctionRow{"cutPaperByNet", CountRule::atLeast(1, DeviceResult::notHandled()), cutPaperByNet},
        FunctionRow{"getIPPrinterList", CountRule::ignored(), getIPPrinterList},
        FunctionRow{"startIPPrintTask", CountRule::exactly(2), startIPPrintTask},
        FunctionRow{"endIPPrintTask", CountRule::exactly(0, DeviceResult::notHandled()), endIPPrintTask},
        FunctionRow{"addMultiPrinterTaskItem", CountRule::exactly(7), addMultiPrinterTaskItem},
        FunctionRow{"printMultiKitchenTaskList", CountRule::ignored(), printMultiKitchenTaskList},
    };
    return rows;
}

} // namespace kovra
