#include "till/print-tasks/ProcessIdConfirmation.h"

#include "till/print-tasks/TaskOutput.h"

namespace kovra {

SendOutcome askForProcessIdConfirmation(TaskOutput& output, const TaskTarget& target, std::int64_t ticket,
                                        SendOutcome outcome) {
    if (target.printerType != TaskTarget::networkPrinter)
        return outcome;
    if (outcome.kind != SendOutcome::Printed && outcome.kind != SendOutcome::InPrinter)
        return outcome;
    if (!output.profileOf(target.key).supportsProcessId || !output.askForConfirmation(target, ticket))
        return outcome;
    // A printer that cannot print now keeps its notice; it confirms the
    // ticket once it has printed it all the same.
    if (outcome.kind == SendOutcome::Printed)
        outcome.kind = SendOutcome::AwaitingConfirmation;
    return outcome;
}

} // namespace kovra
