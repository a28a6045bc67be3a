#pragma once

#include "till/print-task-documents/PrintTask.h"
#include "till/print-tasks/TaskTarget.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace kovra {

class PrintTaskDocument;
class PrintTaskRetryQueue;
class TaskOutput;

// Runs print task documents: each task object opens its channel, renders its
// items, and closes its spooler printer; the network links of a document stay
// open across its task objects (several tasks for one address share one
// connection) and are closed at its end. A task object whose channel does not
// open waits in the retry queue.
//
// One document runs at a time: the page's documents and the retry worker's
// share the printer entries, the spooler printers and the task links.
class PrintTaskRunner {
public:
    PrintTaskRunner(TaskOutput& output, PrintTaskRetryQueue& queue) : m_output(output), m_queue(queue) {}

    // A document from the page (UTF-8 JSON, as the page's arguments arrive).
    // Waits while the retry worker runs a document. What happened is not
    // reported: failures that matter are queued, malformed parts are
    // reported on standard error.
    void runPrintTask(std::string_view utf8Document);

    // For the retry worker, which must not block on the lock (it has to stay
    // interruptible): a lock that may not own the document mutex.
    std::unique_lock<std::mutex> tryLockDocuments() {
        return std::unique_lock(m_documentMutex, std::try_to_lock);
    }
    // A queued task object, run again from the bytes the queue kept; the
    // caller holds the lock from tryLockDocuments().
    void runQueuedTask(std::string_view compactJson, const std::unique_lock<std::mutex>& heldDocumentLock);

private:
    void runAnsiDocument(std::string ansiJson);
    void runTask(const PrintTaskDocument& document, std::size_t taskIndex);
    void renderAndClose(const PrintTask& task, const TaskTarget& target);

    TaskOutput& m_output;
    PrintTaskRetryQueue& m_queue;
    std::mutex m_documentMutex;
};

} // namespace kovra
