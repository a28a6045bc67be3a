#pragma once

#include "platform/cups/CupsPrinterQueues.h"
#include "platform/cups/Spooler.h"
#include "platform/dialogs/FileChooser.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/network/GetifaddrsInterfaces.h"
#include "platform/network/PosixTcpNetwork.h"
#include "platform/serial/SerialPorts.h"
#include "platform/system/SystemdServiceManager.h"
#include "platform/x11/WindowManager.h"
#include "till/bridge/DialogsOutsideDeviceLock.h"
#include "till/network-printers/KitchenSlots.h"
#include "till/network-printers/KitchenTaskList.h"
#include "till/network-printers/NetworkTaskLinks.h"
#include "till/network-printers/PrinterLinkTable.h"
#include "till/peripherals/NodeService.h"
#include "till/peripherals/SerialPortService.h"
#include "till/print-tasks/PrintJournalSetup.h"
#include "till/print-tasks/PrintTaskService.h"
#include "till/printer/DeviceLock.h"
#include "till/printer/DrawerPulse.h"
#include "till/printer/PrinterRegistry.h"
#include "till/printer/PrinterStatusCheck.h"

namespace kovra {

// The platform services that the device code reaches through small
// interfaces: the real ones in the web process, doubles in unit tests.
struct PlatformServices {
    MessageBox& messageBox;
    FileChooser& fileChooser;
    Spooler& spooler;
    WindowManager& windowManager;
    SerialPorts& serialPorts;
    // The system's own unless a test passes doubles (last, so that callers
    // that do not care can leave them out).
    TcpNetwork& tcpNetwork = PosixTcpNetwork::shared();
    NetworkInterfaces& networkInterfaces = GetifaddrsInterfaces::shared();
    PrinterQueues& printerQueues = CupsPrinterQueues::shared();
    ServiceManager& serviceManager = SystemdServiceManager::shared();
};

// All device state of the web process. It lives as long as the process and
// outlives page reloads: every JavaScript context's functions work on this one
// instance.
class TillDevices {
public:
    // The journal's settings come from the working folder unless given.
    explicit TillDevices(PlatformServices given, PrintJournalSetup journal = PrintJournalSetup::load())
        : deviceLock(), m_dialogs(given.messageBox, given.fileChooser),
          services(withDialogs(given, m_dialogs)), journalSetup(std::move(journal)) {
        printTasks.runner().setKitchenOutput(&kitchenList);
        kitchenList.watchPrinters(printTasks.health(), printTaskLinks);
        printTasks.runner().setReprintHeader(journalSetup.reprintHeader);
        printTasks.runner().setQueueConditionSource([this](const std::string& queue) {
            return PrinterStatusCheck(printers, services.printerQueues).queueCondition(queue);
        });
        printTasks.spoolerJobs().setJobProgressSource(
            [this](int jobId) { return services.printerQueues.jobProgress(jobId); });
    }
    ~TillDevices() { printTasks.stopRetryWorker(); }
    TillDevices(const TillDevices&) = delete;
    TillDevices& operator=(const TillDevices&) = delete;

    // What a new JavaScript context, the release of one, and the UI process's
    // "printTaskMessage" do to the process-wide state.
    void contextCreated();
    void contextReleased(PageId page);
    void printTaskMessageReceived();

    // Declared first: everything below works under it, and it must outlive
    // the retry worker that takes it.
    DeviceLock deviceLock;

private:
    // Declared before `services`, whose dialogs are these.
    DialogsOutsideDeviceLock m_dialogs;
    static PlatformServices withDialogs(const PlatformServices& given, DialogsOutsideDeviceLock& dialogs);

public:
    // The given services, except that every dialog is shown outside the
    // DeviceLock.
    PlatformServices services;
    PrinterRegistry printers;
    DrawerPulse drawerPulse;
    KitchenSlots kitchenSlots{services.tcpNetwork, services.messageBox};
    PrinterLinkTable taskLinks{services.tcpNetwork};
    SerialPortService serialPort{services.serialPorts};
    NodeService nodeService;
    NetworkTaskLinks printTaskLinks{taskLinks, services.tcpNetwork};
    PrintJournalSetup journalSetup;
    // printTaskMessage starts its worker; the destructor stops it before the
    // state it prints with goes away.
    PrintTaskService printTasks{printers, services.spooler, printTaskLinks, deviceLock, journalSetup.journal};
    KitchenTaskList kitchenList{kitchenSlots, printers, printTasks.journal(), taskLinks,
                                journalSetup.reprintHeader};
};

} // namespace kovra
