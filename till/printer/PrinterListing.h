#pragma once

#include "platform/cups/PrinterQueues.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/system/ServiceManager.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The printers the page may choose from: the scheduler's queues, less the
// document writers and fax queues that no till prints receipts on. When the
// scheduler is not running it is started first; when that fails the user is
// told and the list is empty.
class PrinterListing {
public:
    static constexpr std::string_view unit = "cups.service";
    // How long a freshly started scheduler may take to answer.
    static constexpr std::chrono::milliseconds defaultStartBound{10'000};
    static constexpr std::string_view failureText = "打印机检索服务失败！请检查!";
    static constexpr std::string_view caption = "提示";

    // Tests shorten the bound.
    PrinterListing(PrinterQueues& queues, ServiceManager& services, MessageBox& messageBox,
                   std::chrono::milliseconds startBound = defaultStartBound)
        : m_queues(queues), m_services(services), m_messageBox(messageBox), m_startBound(startBound) {}

    std::vector<std::string> listPrinters();

    static bool isListed(std::string_view printerName);

private:
    bool ensureSchedulerAvailable();
    bool waitForScheduler();

    PrinterQueues& m_queues;
    ServiceManager& m_services;
    MessageBox& m_messageBox;
    std::chrono::milliseconds m_startBound;
};

} // namespace kovra
