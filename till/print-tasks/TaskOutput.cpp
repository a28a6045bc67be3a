/*
 * Routes a print task by printer type: 2 goes to the spooler session of its key, 3 to the link of
 * its address, and another type, such as 0, answers Ok with nothing sent. Callers open, send, then
 * close. A failed send and the last job number stay in members until taken.
 */
#include "till/print-tasks/TaskOutput.h"

namespace kovra {

PrintTaskStatus::Code TaskOutput::openTaskOutput(const TaskTarget& target, const std::string& model) {
    switch (target.printerType) {
    case TaskTarget::spoolerPrinter:
        return openSpoolerDocument(target.key, model);
    case TaskTarget::networkPrinter:
        return m_links.openTaskLink(target.address);
    default:
        return PrintTaskStatus::Ok;
    }
}

PrintTaskStatus::Code TaskOutput::openSpoolerDocument(const std::string& name, const std::string& model) {
    PrinterSession& session = m_printers.findOrCreateSession(name);
    if (!session.isOpen()) {
        if (!session.open(m_spooler, name))
            return PrintTaskStatus::PrinterNotOpened;
        // A printer that was already open skips this and keeps its model and profile, whatever
        // model is passed.
        session.model = model.empty() ? std::string(defaultModel) : model;
        m_printers.loadProfile(name, session.model);
    }
    if (!session.printer->startDocument(Spooler::documentTitle).ok()) {
        session.close();
        return PrintTaskStatus::DocumentRefused;
    }
    if (!session.printer->startPage().ok()) {
        // The document has already started, so it is ended before the session closes.
        session.printer->endDocument();
        session.close();
        return PrintTaskStatus::PageRefused;
    }
    return PrintTaskStatus::Ok;
}

PrintTaskStatus::Code TaskOutput::sendTaskOutput(const TaskTarget& target, std::string_view bytes) {
    const PrintTaskStatus::Code status = sendOnChannel(target, bytes);
    // Later successful sends leave this set; only takeSendFailure() clears it.
    if (status == PrintTaskStatus::SendFailed)
        m_sendFailed = true;
    return status;
}

PrintTaskStatus::Code TaskOutput::sendOnChannel(const TaskTarget& target, std::string_view bytes) {
    switch (target.printerType) {
    case TaskTarget::spoolerPrinter: {
        PrinterSession& session = m_printers.findOrCreateSession(target.key);
        // Bytes for a closed printer are dropped with Ok, so a failed open shows only in
        // openTaskOutput's answer.
        if (!session.isOpen())
            return PrintTaskStatus::Ok;
        return session.printer->write(bytes) ? PrintTaskStatus::Ok : PrintTaskStatus::SendFailed;
    }
    case TaskTarget::networkPrinter:
        return m_links.sendOnTaskLink(target.address, bytes);
    default:
        return PrintTaskStatus::Ok;
    }
}

void TaskOutput::closeTaskPrinter(const std::string& key) {
    PrinterSession& session = m_printers.findOrCreateSession(key);
    if (!session.isOpen())
        return;
    session.printer->endPage();
    session.printer->endDocument();
    // Read once the document has ended, but before close(), while the printer is still open.
    m_lastJobId = session.printer->lastJobId();
    session.close();
}

} // namespace kovra
