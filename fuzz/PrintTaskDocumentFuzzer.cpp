// Print task documents as the page and the retry queue hand them over, run
// through the real reader and renderer with the shipped receipt and kitchen
// profiles, onto recording doubles of the spooler and the network links.
//
// The input is taken twice: as the page's text (UTF-8 here, converted to the
// printer's code page as every document is), and as the code-page bytes a
// queued task is run from. Printers named "offline" cannot be opened, so their
// tasks go through the retry queue and run again from its compact JSON.
#include "till/print-task-documents/PrintTaskDocument.h"
#include "till/print-tasks/PrintTaskRunner.h"
#include "till/print-tasks/TaskOutput.h"
#include "till/printer/PrinterRegistry.h"

#include "tests/fixtures/MemoryPrintJournal.h"
#include "tests/fixtures/RecordingSpooler.h"
#include "tests/fixtures/RecordingTaskLinks.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace kovra;

struct TaskBench {
    TaskBench() {
        spooler.missing.insert("offline");
        printers.reloadKitchenProfile();
    }

    void runQueuedTasksOnce() {
        const auto lock = runner.tryLockDocuments();
        for (const JournalTicket& ticket : queue.journal.waitingToSend()) {
            // A waiting task is one task object that was read once already.
            if (PrintTaskDocument::parse(ticket.body).size() != 1)
                std::abort();
        }
        for (const std::string& printer : queue.journal.printersWaiting())
            runner.sendWaitingTickets(printer, lock);
    }

    test::RecordingSpooler spooler; // outlives the printers it opened
    test::RecordingTaskLinks links;
    PrinterRegistry printers{ProfileDirectory(KOVRA_SOURCE_DIR "/till/resources/dev")};
    TaskOutput output{printers, spooler, links};
    test::MemoryPrintJournal queue;
    PrintTaskRunner runner{output, queue.journal, queue.health};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        TaskBench bench;
        bench.runner.runPrintTask(bytes);
        bench.runQueuedTasksOnce();
    }
    {
        TaskBench bench;
        // The bytes as a journal ticket's body, as a damaged journal could hold them.
        const NewTicket ticket{TicketKind::Task, "fuzz", std::string(bytes), ""};
        bench.queue.journal.add(std::span(&ticket, 1));
        const auto lock = bench.runner.tryLockDocuments();
        bench.runner.sendWaitingTickets("fuzz", lock);
    }
    return 0;
}
