#pragma once

#include "platform/cups/PrinterQueues.h"

namespace kovra {

// The queues of the CUPS scheduler that libcups is set up for (CUPS_SERVER,
// client.conf), asked over IPP on a connection made for each question.
class CupsPrinterQueues final : public PrinterQueues {
public:
    // It holds no state, so the process needs only this one.
    static CupsPrinterQueues& shared();

    bool schedulerAvailable() override;
    std::optional<std::vector<std::string>> printerNames() override;
    std::optional<QueueState> condition(std::string_view printerName) override;
    JobProgress jobProgress(int jobId) override;
};

} // namespace kovra
