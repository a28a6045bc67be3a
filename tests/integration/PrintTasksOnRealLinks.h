#pragma once

#include "platform/cups/CupsSpooler.h"
#include "platform/network/PosixTcpNetwork.h"
#include "till/network-printers/NetworkTaskLinks.h"
#include "till/network-printers/PrinterLinkTable.h"
#include "till/print-tasks/PrintTaskService.h"
#include "till/printer/DeviceLock.h"

#include "tests/fixtures/TestPaths.h"

#include <cstdint>

namespace kovra::test {

// The print task service as the till builds it, on the real spooler and real
// network links, with profiles and a journal file of its own: what the
// integration tests of printing and confirming tickets start from.
struct PrintTasksOnRealLinks {
    explicit PrintTasksOnRealLinks(PrintTaskTiming timing)
        : service{printers,
                  spooler,
                  links,
                  deviceLock,
                  PrintJournal::Settings{.path = journalFolder.path() + "/print-journal.db"},
                  timing} {}

    TicketState stateOf(std::int64_t id) { return service.journal().ticket(id).value().state; }

    TemporaryDirectory profiles;
    CupsSpooler spooler;
    PrinterRegistry printers{ProfileDirectory(profiles.path())};
    PrinterLinkTable linkTable{PosixTcpNetwork::shared()};
    NetworkTaskLinks links{linkTable, PosixTcpNetwork::shared()};
    DeviceLock deviceLock;
    TemporaryDirectory journalFolder;
    PrintTaskService service;
};

} // namespace kovra::test
