#include "till/print-tasks/PrintTaskRunner.h"

#include "platform/system/Diagnostics.h"
#include "till/print-task-documents/PrintTaskDocument.h"
#include "till/print-tasks/PrintTaskRetryQueue.h"
#include "till/print-tasks/TaskContentRenderer.h"
#include "till/print-tasks/TaskOutput.h"
#include "till/printer/PrinterRegistry.h"

#include <cassert>
#include <exception>

namespace kovra {

namespace {

// The page's way of saying "nothing to print".
constexpr std::string_view emptyDocument = "[]";

TaskTarget targetOf(const PrintTask& task) {
    TaskTarget target{task.printerName, task.address, task.printerType};
    // Network printers all print with the kitchen printers' command set.
    if (task.printerType == TaskTarget::networkPrinter)
        target.key = std::string(PrinterRegistry::kitchenKey);
    return target;
}

std::string printerOf(const TaskTarget& target) {
    return target.printerType == TaskTarget::networkPrinter ? target.address : target.key;
}

} // namespace

void PrintTaskRunner::runPrintTask(std::string_view utf8Document) {
    if (utf8Document == emptyDocument)
        return;
    std::string ansiJson = PrintTaskDocument::toAnsiJson(utf8Document);
    const std::lock_guard lock(m_documentMutex);
    runAnsiDocument(std::move(ansiJson));
}

void PrintTaskRunner::runQueuedTask(std::string_view compactJson,
                                    [[maybe_unused]] const std::unique_lock<std::mutex>& heldDocumentLock) {
    assert(heldDocumentLock.owns_lock() && heldDocumentLock.mutex() == &m_documentMutex);
    runAnsiDocument(std::string(compactJson));
}

void PrintTaskRunner::runAnsiDocument(std::string ansiJson) {
    const PrintTaskDocument document(std::move(ansiJson));
    for (std::size_t i = 0; i < document.tasks().size(); ++i)
        runTask(document, i);
    m_output.closeTaskLinks();
}

void PrintTaskRunner::runTask(const PrintTaskDocument& document, std::size_t taskIndex) {
    const PrintTask& task = document.tasks()[taskIndex];
    const TaskTarget target = targetOf(task);
    const int status = m_output.openTaskOutput(target, task.printerModel);
    if (status != PrintTaskStatus::Ok) {
        diagnostic("print-task", "printer " + printerOf(target) + " not reached (status " +
                                     std::to_string(status) + "); the task waits for a retry");
        m_queue.append(document.compactJsonOf(taskIndex));
        return;
    }
    renderAndClose(task, target);
}

void PrintTaskRunner::renderAndClose(const PrintTask& task, const TaskTarget& target) {
    // Whatever goes wrong while rendering, the spooler document is ended.
    try {
        TaskContentRenderer(m_output).renderTaskContents(target, task.contents, task.printerWidth);
    } catch (const std::exception& error) {
        diagnostic("print-task", "task for printer " + printerOf(target) + " cut short: " + error.what());
    }
    m_output.closeTaskPrinter(target.key);
}

} // namespace kovra
