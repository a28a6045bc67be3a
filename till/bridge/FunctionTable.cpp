#include "till/bridge/FunctionTable.h"

#include "platform/Diagnostics.h"
#include "till/bridge/AddMultiPrinterTaskItemFunction.h"
#include "till/bridge/CheckImageFunction.h"
#include "till/bridge/CloseCurPrinterFunction.h"
#include "till/bridge/CloseOtherWindowFunction.h"
#include "till/bridge/CloseSerialPortFunction.h"
#include "till/bridge/CutPaperByNetFunction.h"
#include "till/bridge/CutPaperFunction.h"
#include "till/bridge/DownloadUpdateFunction.h"
#include "till/bridge/EndIPPrintTaskFunction.h"
#include "till/bridge/EndNodeScriptFunction.h"
#include "till/bridge/EndPrintTaskFunction.h"
#include "till/bridge/GetIPPrinterListFunction.h"
#include "till/bridge/GetMonitorsFunction.h"
#include "till/bridge/GetPrinterDiffConfigFunction.h"
#include "till/bridge/GetPrinterListFunction.h"
#include "till/bridge/GetPrinterModelListFunction.h"
#include "till/bridge/GetPrinterStatusFunction.h"
#include "till/bridge/ListSerialPortFunction.h"
#include "till/bridge/OpenCashDrawFunction.h"
#include "till/bridge/OpenPrinterFunction.h"
#include "till/bridge/OpenPrinterWithModelFunction.h"
#include "till/bridge/OpenSerialPortFunction.h"
#include "till/bridge/PrintLogoFunction.h"
#include "till/bridge/PrintMultiKitchenTaskListFunction.h"
#include "till/bridge/PrintTagContentFunction.h"
#include "till/bridge/PrintTaskFunction.h"
#include "till/bridge/PrintTextByNetFunction.h"
#include "till/bridge/PrintTextFunction.h"
#include "till/bridge/RollPaperByNetFunction.h"
#include "till/bridge/RollPaperFunction.h"
#include "till/bridge/SelectFileFunction.h"
#include "till/bridge/SendData2SerialPortFunction.h"
#include "till/bridge/SendData2SerialPortRAWFunction.h"
#include "till/bridge/SetWindowMinisizeFunction.h"
#include "till/bridge/StartIPPrintTaskFunction.h"
#include "till/bridge/StartNodeScriptFunction.h"
#include "till/bridge/StartPrintTaskFunction.h"
#include "till/bridge/TillDevices.h"
#include "till/printer/DeviceLock.h"

#include <exception>

namespace kovra {

namespace {

template <typename Function>
std::unique_ptr<DeviceFunction> make(TillDevices& devices) {
    return std::make_unique<Function>(devices);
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
    static const std::vector<FunctionRow> table = {
        {"getPrinterList", CountRule::ignored(), make<GetPrinterListFunction>},
        {"openPrinter", CountRule::exactly(1), make<OpenPrinterFunction>},
        {"openPrinterWithModel", CountRule::exactly(2), make<OpenPrinterWithModelFunction>},
        {"closeCurPrinter", CountRule::exactly(1), make<CloseCurPrinterFunction>},
        {"printText", CountRule::atLeast(2), make<PrintTextFunction>},
        {"printTextByNet", CountRule::atLeast(2, DeviceResult::notHandled()), make<PrintTextByNetFunction>},
        {"printLogo", CountRule::exactly(2), make<PrintLogoFunction>},
        {"openCashDraw", CountRule::atLeast(1), make<OpenCashDrawFunction>},
        {"cutPaper", CountRule::atLeast(1), make<CutPaperFunction>},
        {"rollPaper", CountRule::exactly(2), make<RollPaperFunction>},
        {"listSerialPort", CountRule::ignored(), make<ListSerialPortFunction>},
        {"openSerialPort", CountRule::atLeast(1), make<OpenSerialPortFunction>},
        {"closeSerialPort", CountRule::ignored(), make<CloseSerialPortFunction>},
        {"sendData2SerialPort", CountRule::exactly(2, DeviceResult::boolean(true)),
         make<SendData2SerialPortFunction>},
        {"sendData2SerialPortRAW", CountRule::ignored(), make<SendData2SerialPortRAWFunction>},
        {"getPrinterStatus", CountRule::exactly(1), make<GetPrinterStatusFunction>},
        {"setWindowMinisize", CountRule::exactly(1), make<SetWindowMinisizeFunction>},
        {"downloadUpdate", CountRule::exactly(1), make<DownloadUpdateFunction>},
        {"checkImage", CountRule::exactly(1), make<CheckImageFunction>},
        {"getMonitors", CountRule::ignored(), make<GetMonitorsFunction>},
        {"closeOtherWindow", CountRule::exactly(1), make<CloseOtherWindowFunction>},
        {"printTagContent", CountRule::exactly(2), make<PrintTagContentFunction>},
        {"startPrintTask", CountRule::exactly(1), make<StartPrintTaskFunction>},
        {"endPrintTask", CountRule::exactly(1), make<EndPrintTaskFunction>},
        {"startNodeScript", CountRule::ignored(), make<StartNodeScriptFunction>},
        {"endNodeScript", CountRule::ignored(), make<EndNodeScriptFunction>},
        {"selectFile", CountRule::ignored(), make<SelectFileFunction>},
        {"getPrinterModelList", CountRule::ignored(), make<GetPrinterModelListFunction>},
        {"getPrinterDiffConfig", CountRule::exactly(2), make<GetPrinterDiffConfigFunction>},
        {"rollPaperByNet", CountRule::exactly(2, DeviceResult::notHandled()), make<RollPaperByNetFunction>},
        {"cutPaperByNet", CountRule::atLeast(1, DeviceResult::notHandled()), make<CutPaperByNetFunction>},
        {"getIPPrinterList", CountRule::ignored(), make<GetIPPrinterListFunction>},
        {"startIPPrintTask", CountRule::exactly(2), make<StartIPPrintTaskFunction>},
        {"endIPPrintTask", CountRule::exactly(0, DeviceResult::notHandled()), make<EndIPPrintTaskFunction>},
        {"addMultiPrinterTaskItem", CountRule::exactly(7), make<AddMultiPrinterTaskItemFunction>},
        {"printMultiKitchenTaskList", CountRule::ignored(), make<PrintMultiKitchenTaskListFunction>},
        {"printTask", CountRule::atLeast(1, DeviceResult::nothing()), make<PrintTaskFunction>},
    };
    return table;
}

DeviceResult callDeviceFunction(const FunctionRow& row, DeviceFunction& function,
                                const DeviceArguments& arguments) {
    if (!row.rule.admits(arguments.count()))
        return row.rule.onWrongCount;
    // The page's calls all run on one thread, one at a time; the only other
    // thread that touches device state is the print task retry worker, which
    // runs each queued document under the DeviceLock. Holding the lock around
    // every call (it is recursive, so the functions that take it themselves
    // are unaffected) keeps functions that do not lock for the page's sake,
    // such as openPrinter or closeCurPrinter, from changing printer entries
    // under the worker's feet.
    DeviceLock::Guard guard(DeviceLock::mutex());
    try {
        return function.execute(arguments);
    } catch (const std::exception& error) {
        diagnostic("bridge", std::string(row.name) + " failed: " + error.what());
    } catch (...) {
        diagnostic("bridge", std::string(row.name) + " failed");
    }
    return DeviceResult::nothing();
}

} // namespace kovra
