// The local (spooler) printers: opening, text, paper, drawer, status and the
// model profiles.

#include "till/bridge/FunctionTable.h"
#include "till/bridge/LocalPrinters.h"
#include "till/printer/PrinterListing.h"
#include "till/printer/PrinterStatusCheck.h"

#include <array>
#include <optional>
#include <string>

namespace kovra {

namespace {

// A third argument is a size keyword only when there are exactly three.
std::optional<std::string> sizeKeywordOf(const DeviceArguments& arguments) {
    // With two arguments there is no keyword to read; with four, the third is ignored as well and
    // the text is printed without one.
    if (arguments.count() == 3)
        return arguments.utf8(2);
    return std::nullopt;
}

DeviceResult getPrinterList(TillDevices& devices, const DeviceArguments&) {
    PlatformServices& services = devices.services;
    return DeviceResult::strings(
        PrinterListing(services.printerQueues, services.serviceManager, services.messageBox).listPrinters());
}

DeviceResult openPrinter(TillDevices& devices, const DeviceArguments& arguments) {
    return DeviceResult::boolean(localPrinters(devices).openPrinter(arguments.utf8(0)));
}

DeviceResult openPrinterWithModel(TillDevices& devices, const DeviceArguments& arguments) {
    // Uses the same operation as openPrinter; the second argument, the model, is what sets the two
    // apart.
    return DeviceResult::boolean(localPrinters(devices).openPrinter(arguments.utf8(0), arguments.utf8(1)));
}

DeviceResult closeCurPrinter(TillDevices& devices, const DeviceArguments& arguments) {
    // Unlike the open functions this returns no value, so the page is not told whether a printer
    // was closed.
    localPrinters(devices).closePrinter(arguments.utf8(0));
    return DeviceResult::nothing();
}

DeviceResult printText(TillDevices& devices, const DeviceArguments& arguments) {
    return DeviceResult::boolean(
        localPrinters(devices).printText(arguments.utf8(0), arguments.utf8(1), sizeKeywordOf(arguments)));
}

DeviceResult openCashDraw(TillDevices& devices, const DeviceArguments& arguments) {
    std::optional<LocalPrinterOperations::DrawerParameters> parameters;
    // All three numbers are taken together or not at all: with two or three arguments the
    // parameters stay empty and the extra numbers are ignored.
    if (arguments.count() == 4)
        parameters = LocalPrinterOperations::DrawerParameters{arguments.integer(1), arguments.integer(2),
                                                              arguments.integer(3)};
    return DeviceResult::boolean(localPrinters(devices).openCashDrawer(arguments.utf8(0), parameters));
}

DeviceResult cutPaper(TillDevices& devices, const DeviceArguments& arguments) {
    // A second argument asks for the alternative cut; three or more cut nothing.
    std::optional<bool> alternative;
    // This gives three states: one argument passes false, two pass true whatever the second holds,
    // and three or more leave the optional empty. The operation is called in each case, so its
    // boolean still reaches the page, whereas cutPaperByNet skips the call.
    if (arguments.count() <= 2)
        alternative = arguments.count() == 2;
    return DeviceResult::boolean(localPrinters(devices).cutPaper(arguments.utf8(0), alternative));
}

DeviceResult rollPaper(TillDevices& devices, const DeviceArguments& arguments) {
    return DeviceResult::boolean(localPrinters(devices).rollPaper(arguments.utf8(0), arguments.integer(1)));
}

DeviceResult getPrinterStatus(TillDevices& devices, const DeviceArguments& arguments) {
    // The check is built for each call from both the process's own printers and the system's
    // queues, so it keeps nothing between calls.
    return DeviceResult::boolean(
        PrinterStatusCheck(devices.printers, devices.services.printerQueues).isFine(arguments.utf8(0)));
}

DeviceResult printTagContent(TillDevices& devices, const DeviceArguments& arguments) {
    return DeviceResult::boolean(localPrinters(devices).printTagLine(arguments.utf8(0), arguments.utf8(1)));
}

// Starts a document on the named printer, which endPrintTask ends; as each call finds its printer
// by name alone, the page has to name the same one in both.
DeviceResult startPrintTask(TillDevices& devices, const DeviceArguments& arguments) {
    return DeviceResult::boolean(localPrinters(devices).startDocument(arguments.utf8(0)));
}

DeviceResult endPrintTask(TillDevices& devices, const DeviceArguments& arguments) {
    return DeviceResult::boolean(localPrinters(devices).endDocument(arguments.utf8(0)));
}

DeviceResult getPrinterModelList(TillDevices& devices, const DeviceArguments&) {
    // The names come from the profiles held by devices.printers, the object through which
    // getPrinterDiffConfig loads a profile.
    return DeviceResult::strings(devices.printers.profiles().modelNames());
}

DeviceResult getPrinterDiffConfig(TillDevices& devices, const DeviceArguments& arguments) {
    // Loads a profile without opening a printer here, and returns no value, so the page is not
    // told whether the loading worked.
    devices.printers.loadProfile(arguments.utf8(0), arguments.utf8(1));
    return DeviceResult::nothing();
}

} // namespace

// The span refers to the static array below and owns nothing, so it stays valid after the return.
std::span<const FunctionRow> printerFunctions() {
    // The array's length is deduced from its rows, so a new row needs no count changed. A row's
    // rule must cover the indexes that its handler reads without checking: rollPaper reads 0 and 1
    // and asks for exactly 2, while printText asks for at least 2 because sizeKeywordOf checks for
    // the third itself. The rows that ignore the count belong to handlers that read no arguments.
    static const std::array rows = {
        FunctionRow{"getPrinterList", CountRule::ignored(), getPrinterList},
        FunctionRow{"openPrinter", CountRule::exactly(1), openPrinter},
        FunctionRow{"openPrinterWithModel", CountRule::exactly(2), openPrinterWithModel},
        FunctionRow{"closeCurPrinter", CountRule::exactly(1), closeCurPrinter},
        FunctionRow{"printText", CountRule::atLeast(2), printText},
        FunctionRow{"openCashDraw", CountRule::atLeast(1), openCashDraw},
        FunctionRow{"cutPaper", CountRule::atLeast(1), cutPaper},
        FunctionRow{"rollPaper", CountRule::exactly(2), rollPaper},
        FunctionRow{"getPrinterStatus", CountRule::exactly(1), getPrinterStatus},
        FunctionRow{"printTagContent", CountRule::exactly(2), printTagContent},
        FunctionRow{"startPrintTask", CountRule::exactly(1), startPrintTask},
        FunctionRow{"endPrintTask", CountRule::exactly(1), endPrintTask},
        FunctionRow{"getPrinterModelList", CountRule::ignored(), getPrinterModelList},
        FunctionRow{"getPrinterDiffConfig", CountRule::exactly(2), getPrinterDiffConfig},
    };
    return rows;
}

} // namespace kovra
