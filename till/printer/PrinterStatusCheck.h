#pragma once

#include "platform/cups/PrinterQueues.h"
#include "till/printer/PrinterCondition.h"
#include "till/printer/PrinterRegistry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

// Whether a printer the page opened is in trouble. The scheduler's state
// reasons are read as the status bits the page's printer code was written
// for, and the same bits decide: paper out, paper jam, door open, offline,
// toner empty, output bin full or any "...-error" reason is trouble; a paused
// printer is not. A job counts only while it is printing with an error.
class PrinterStatusCheck {
public:
    enum PrinterStatus : std::uint32_t {
        Paused = 0x1,
        Error = 0x2,
        PaperJam = 0x8,
        PaperOut = 0x10,
        PaperProblem = 0x40,
        Offline = 0x80,
        OutputBinFull = 0x800,
        NotAvailable = 0x1000,
        NoToner = 0x40000,
        OutOfMemory = 0x200000,
        DoorOpen = 0x400000,
    };
    static constexpr std::uint32_t printerErrorMask = Error | PaperJam | PaperOut | PaperProblem | Offline |
                                                      OutputBinFull | NotAvailable | NoToner | OutOfMemory |
                                                      DoorOpen;

    enum JobStatus : std::uint32_t {
        JobError = 0x2,
        JobPrinting = 0x10,
        JobOffline = 0x20,
        JobPaperOut = 0x40,
        JobBlocked = 0x200,
    };
    static constexpr std::uint32_t jobErrorMask = JobError | JobOffline | JobPaperOut | JobBlocked;

    PrinterStatusCheck(PrinterRegistry& printers, PrinterQueues& queues)
        : m_printers(printers), m_queues(queues) {}

    // Under the DeviceLock. True unless the printer, open under this name, or
    // a job it is printing reports an error; a printer that is not open, or
    // whose status cannot be read, counts as fine.
    bool isFine(const std::string& printerName);

    // The queue's condition in the words the network printers' status is
    // told in, or nothing when the scheduler does not answer or has no such
    // queue. Needs no lock: it asks the scheduler only.
    std::optional<PrinterCondition> queueCondition(const std::string& queue);

    // A stopped queue (paused by an administrator, or stopped by CUPS after a
    // backend failure) prints nothing: it is offline like a printer that
    // reports itself so. Paper, cover and offline reasons are named as the
    // network printers name them, any other "-error" reason is "other";
    // warnings and reports not named stay out, as on the network printers.
    static PrinterCondition conditionOf(const QueueState& queue);

    static std::uint32_t printerStatus(const std::vector<std::string>& reasons);
    static std::uint32_t jobStatus(const QueueState::Job& job);
    static bool isInError(const QueueState& condition);

private:
    PrinterRegistry& m_printers;
    PrinterQueues& m_queues;
};

} // namespace kovra
