#include "till/bridge/FunctionTable.h"

#include "platform/system/Diagnostics.h"
#include "till/bridge/TillDevices.h"

#include <array>
#include <cstdlib>
#include <exception>
#include <string>

namespace kovra {

namespace {

// The order in which the page has always found the functions on its window.
constexpr std::array<std::string_view, 37> registrationOrder = {
    "getPrinterList",
    "openPrinter",
    "openPrinterWithModel",
    "closeCurPrinter",
    "printText",
    "printTextByNet",
    "printLogo",
    "openCashDraw",
    "cutPaper",
    "rollPaper",
    "listSerialPort",
    "openSerialPort",
    "closeSerialPort",
    "sendData2SerialPort",
    "sendData2SerialPortRAW",
    "getPrinterStatus",
    "setWindowMinisize",
    "downloadUpdate",
    "checkImage",
    "getMonitors",
    "closeOtherWindow",
    "printTagContent",
    "startPrintTask",
    "endPrintTask",
    "startNodeScript",
    "endNodeScript",
    "selectFile",
    "getPrinterModelList",
    "getPrinterDiffConfig",
    "rollPaperByNet",
    "cutPaperByNet",
    "getIPPrinterList",
    "startIPPrintTask",
    "endIPPrintTask",
    "addMultiPrinterTaskItem",
    "printMultiKitchenTaskList",
    "printTask",
};

const FunctionRow* findDomainRow(std::string_view name) {
    for (const auto domain : {printerFunctions, networkKitchenFunctions, printTaskImageFunctions,
                              serialFunctions, desktopFunctions}) {
        for (const FunctionRow& row : domain()) {
            if (row.name == name)
                return &row;
        }
    }
    return nullptr;
}

std::size_t domainRowCount() {
    return printerFunctions().size() + networkKitchenFunctions().size() + printTaskImageFunctions().size() +
           serialFunctions().size() + desktopFunctions().size();
}

std::vector<FunctionRow> tableInRegistrationOrder() {
    // A row without its place in the order would never reach the page.
    if (domainRowCount() != registrationOrder.size()) {
        diagnostic("bridge", "the function tables and their registration order differ");
        std::abort();
    }
    std::vector<FunctionRow> table;
    for (std::string_view name : registrationOrder) {
        const FunctionRow* row = findDomainRow(name);
        if (!row) {
            // A renamed or dropped row: the page would miss a function.
            diagnostic("bridge", "no function row for " + std::string(name));
            std::abort();
        }
        table.push_back(*row);
    }
    return table;
}

} // namespace

bool CountRule::admits(std::size_t argumentCount) const {
    switch (kind) {
    case Kind::Exactly:
        return argumentCount == count;
    case Kind::AtLeast:
        return argumentCount >= count;
    case Kind::Ignored:
        return true;
    }
    return false;
}

const std::vector<FunctionRow>& functionTable() {
    static const std::vector<FunctionRow> table = tableInRegistrationOrder();
    return table;
}

DeviceResult callDeviceFunction(const FunctionRow& row, TillDevices& devices,
                                const DeviceArguments& arguments, PageId callingPage) {
    if (!row.rule.admits(arguments.count()))
        return row.rule.onWrongCount;
    // The page's calls all run on one thread, one at a time; the only other
    // thread that touches device state is the print task retry worker, which
    // runs each queued document under the DeviceLock. A page call is an entry
    // point: it holds the lock for its whole run (the device code below never
    // takes it), so that no function changes printer entries under the
    // worker's feet.
    DeviceLock::Guard guard(devices.deviceLock);
    DeviceResult result = DeviceResult::nothing();
    try {
        result = row.run(devices, arguments);
    } catch (const std::exception& error) {
        diagnostic("bridge", std::string(row.name) + " failed: " + error.what());
    } catch (...) {
        diagnostic("bridge", std::string(row.name) + " failed");
    }
    devices.printers.claimOpenedPrinters(callingPage);
    return result;
}

} // namespace kovra
