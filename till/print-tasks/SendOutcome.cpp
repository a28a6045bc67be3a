/*
 * Turns the printer's answer into an outcome; a missing answer is tested first, since readiness
 * means nothing without one.
 */
#include "till/print-tasks/SendOutcome.h"

#include "till/print-tasks/PrinterHealth.h"

namespace kovra {

SendOutcome outcomeAfterSending(const PrinterCondition& condition) {
    if (!condition.answered)
        return {SendOutcome::Sent, {}, condition};
    if (condition.readyToPrint())
        return {SendOutcome::Printed, {}, condition};
    return {SendOutcome::InPrinter, PrinterHealth::describe(condition), condition};
}

} // namespace kovra
