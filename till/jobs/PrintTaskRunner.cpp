/*
 * Parses a print task document into tasks and prints them one after another. Both entry points end
 * in runAnsiDocument, which must run under m_documentMutex: runPrintTask takes the lock itself,
 * while runQueuedTask relies on its caller's. A task whose output cannot be opened goes to the
 * retry queue; otherwise it is rendered and its printer closed. Network links are closed once,
 * after the document's last task.
 */
#include "till/jobs/PrintTaskRunner.h"

#include "platform/Codepage.h"
#include "platform/Diagnostics.h"
#include "till/jobs/PrintTaskDocument.h"
#include "till/jobs/PrintTaskRetryQueue.h"
#include "till/jobs/TaskContentRenderer.h"
#include "till/jobs/TaskOutput.h"
#include "till/printer/PrinterRegistry.h"

#include <cassert>
#include <exception>

namespace kovra {

namespace {

// The page's way of saying "nothing to print".
constexpr std::u16string_view emptyDocument = u"[]";

TaskTarget targetOf(const PrintTask& task) {
    TaskTarget target{task.printerName, task.address, task.printerType};
    // Network printers all print with the kitchen printers' command set.
    if (task.printerType == TaskTarget::networkPrinter)
        target.key = std::u16string(PrinterRegistry::kitchenKey);
    return target;
}

// Network printers share one key, so only the address tells them apart in a log line.
std::string printerOf(const TaskTarget& target) {
    return Codepage::utf16ToUtf8(target.printerType == TaskTarget::networkPrinter ? target.address
                                                                                  : target.key);
}

} // namespace

void PrintTaskRunner::runPrintTask(std::u16string_view document) {
    if (document == emptyDocument)
        return;
    // Converted before the lock is taken, so this work does not hold up a queued task.
    const std::string ansiJson = PrintTaskDocument::toAnsiJson(document);
    const std::lock_guard lock(m_documentMutex);
    runAnsiDocument(ansiJson);
}

void PrintTaskRunner::runQueuedTask(std::string_view compactJson,
                                    [[maybe_unused]] const std::unique_lock<std::mutex>& heldDocumentLock) {
    // The caller must already hold this very mutex; locking it here again on the same thread would
    // be undefined for a std::mutex. With NDEBUG the check is gone and the parameter unused, hence
    // maybe_unused.
    assert(heldDocumentLock.owns_lock() && heldDocumentLock.mutex() == &m_documentMutex);
    runAnsiDocument(compactJson);
}

void PrintTaskRunner::runAnsiDocument(std::string_view ansiJson) {
    for (const PrintTask& task : PrintTaskDocument::parse(ansiJson))
        runTask(task);
    m_output.closeTaskLinks();
}

void PrintTaskRunner::runTask(const PrintTask& task) {
    const TaskTarget target = targetOf(task);
    const int status = m_output.openTaskOutput(target, task.printerModel);
    if (status != PrintTaskStatus::Ok) {
        diagnostic("print-task", "printer " + printerOf(target) + " not reached (status " +
                                     std::to_string(status) + "); the task waits for a retry");
        // Just this task is queued, not its document, so tasks that already printed are not
        // repeated.
        m_queue.append(task.compactJson);
        return;
    }
    renderAndClose(task, target);
}

void PrintTaskRunner::renderAndClose(const PrintTask& task, const TaskTarget& target) {
    // Whatever goes wrong while rendering, the spooler document is ended.
    try {
        TaskContentRenderer(m_output).renderTaskContents(target, task.contents, task.printerWidth);
    } catch (const std::exception& error) {
        // The task is logged but not queued, so the part already on paper does not come out again.
        diagnostic("print-task", "task for printer " + printerOf(target) + " cut short: " + error.what());
    }
    m_output.closeTaskPrinter(target.key);
}

} // namespace kovra
