#pragma once

#include "platform/cups/Spooler.h"
#include "till/print-tasks/TaskLinkOutput.h"
#include "till/print-tasks/TaskTarget.h"
#include "till/printer/PrinterRegistry.h"

#include <string>
#include <string_view>
#include <utility>

namespace kovra {

// The output channel of print task documents: a RAW spooler document for
// spooler printers (type 2), a task link for network printers (type 3), and
// nothing at all for any other type, whose bytes are built but not sent.
class TaskOutput {
public:
    // The model loaded when a task opens a spooler printer without naming one.
    static constexpr std::string_view defaultModel = "58T";

    TaskOutput(PrinterRegistry& printers, Spooler& spooler, TaskLinkOutput& links)
        : m_printers(printers), m_spooler(spooler), m_links(links) {}

    // Opens the channel: for a spooler printer that is not open yet, opens it
    // and loads the model's profile (the default model when empty); then
    // starts a RAW document and page. A failure leaves the printer closed.
    PrintTaskStatus::Code openTaskOutput(const TaskTarget& target, const std::string& model);
    // One write or one send of all the bytes: Ok or SendFailed.
    PrintTaskStatus::Code sendTaskOutput(const TaskTarget& target, std::string_view bytes);
    // Ends page and document and closes the key's spooler printer, if open.
    void closeTaskPrinter(const std::string& key);
    // The spooler's job of the document closed last (0: none), once.
    int takeLastJobId() { return std::exchange(m_lastJobId, 0); }
    void closeTaskLinks() { m_links.closeTaskLinks(); }
    std::optional<PrinterCondition> afterTicket(const TaskTarget& target) {
        return m_links.afterTicket(target.address);
    }
    bool askForConfirmation(const TaskTarget& target, std::int64_t ticket) {
        return m_links.askForConfirmation(target.address, ticket);
    }

    // Whether a send failed since the last call: the printer may hold part of
    // the task.
    bool takeSendFailure() { return std::exchange(m_sendFailed, false); }

    // The command set that renders for the key.
    PrinterProfile& profileOf(const std::string& key) { return m_printers.findOrCreateSession(key).profile; }

private:
    PrintTaskStatus::Code sendOnChannel(const TaskTarget& target, std::string_view bytes);
    PrintTaskStatus::Code openSpoolerDocument(const std::string& name, const std::string& model);

    PrinterRegistry& m_printers;
    Spooler& m_spooler;
    TaskLinkOutput& m_links;
    bool m_sendFailed = false;
    int m_lastJobId = 0;
};

} // namespace kovra
