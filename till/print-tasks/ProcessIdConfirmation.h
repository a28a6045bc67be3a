#pragma once

#include "till/print-tasks/SendOutcome.h"
#include "till/print-tasks/TaskTarget.h"

#include <cstdint>

namespace kovra {

class TaskOutput;

// A network printer whose model answers process IDs ("[status] processId=1")
// says when a ticket has printed, not only that it could print it. After a
// ticket it took (ready, or holding it until it can print), it is asked to
// answer once the ticket has printed; the ticket then stays sending until
// the answer, which the retry worker reads without keeping the page waiting
// for the paper. Any other outcome, or a printer that cannot be asked, is
// returned as it came.
SendOutcome askForProcessIdConfirmation(TaskOutput& output, const TaskTarget& target, std::int64_t ticket,
                                        SendOutcome outcome);

} // namespace kovra
