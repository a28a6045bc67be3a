/*
 * Drives spooler printers through their registry sessions: a call finds the session by name, has
 * EscPosCommands build the bytes, and writes them to the open printer. The usual run is
 * startDocument, then print, feed and cut calls, then endDocument, which closes the printer again.
 * For the calls in between, true means that the printer was open; the answers of the single writes
 * are not passed on.
 */
#include "till/printer/LocalPrinterOperations.h"

#include "till/printer/EscPosCommands.h"

#include <string>

namespace kovra {

namespace {

constexpr std::string_view openFailedText = "开启打印机失败！";

} // namespace

// The pointer refers to the registry's own entry, so it must not be used after closePrinter has
// removed that name.
PrinterSession* LocalPrinterOperations::openSession(const std::string& name) {
    PrinterSession& session = m_printers.findOrCreateSession(name);
    return session.isOpen() ? &session : nullptr;
}

void LocalPrinterOperations::fail(std::string_view caption, std::string_view text) {
    m_messageBox.show(caption, text, MessageBoxButtons::Ok);
}

bool LocalPrinterOperations::openPrinter(const std::string& name) {
    return m_printers.findOrCreateSession(name).open(m_spooler, name);
}

// Model and profile change only after a successful open, so a failed one leaves the earlier
// values. Loading also discards parameter bytes that printing wrote into the profile.
bool LocalPrinterOperations::openPrinter(const std::string& name, const std::string& model) {
    PrinterSession& session = m_printers.findOrCreateSession(name);
    if (!session.open(m_spooler, name))
        return false;
    session.model = model;
    m_printers.loadProfile(name, model);
    return true;
}

void LocalPrinterOperations::closePrinter(const std::string& name) {
    if (m_printers.findOrCreateSession(name).isOpen())
        m_printers.remove(name);
}

bool LocalPrinterOperations::startDocument(const std::string& name) {
    PrinterSession& session = m_printers.findOrCreateSession(name);
    // A printer that is already open keeps its handle. If opening fails, no document has been
    // started that would need ending, so the box can come at once.
    if (!session.isOpen() && !session.open(m_spooler, name)) {
        fail(name, openFailedText);
        return false;
    }
    const SpoolerStatus document = session.printer->startDocument(Spooler::documentTitle);
    // A message box gives up the DeviceLock while it is open (another
    // thread may print meanwhile, even on this printer): clean up first,
    // then tell, and touch the session no more.
    if (!document.ok()) {
        session.close();
        fail("StartDocPrinter", std::to_string(document.code()));
        return false;
    }
    const SpoolerStatus page = session.printer->startPage();
    if (!page.ok()) {
        // The document has already started at this point, so it is ended before the handle is
        // closed.
        session.printer->endDocument();
        session.close();
        fail("StartPagePrinter", std::to_string(page.code()));
        return false;
    }
    return true;
}

bool LocalPrinterOperations::endDocument(const std::string& name) {
    PrinterSession* session = openSession(name);
    if (!session)
        return false;
    if (!session->printer->endPage().ok()) {
        session->printer->endDocument();
        session->close();
        return false;
    }
    const bool ended = session->printer->endDocument().ok();
    session->close();
    return ended;
}

bool LocalPrinterOperations::printText(const std::string& name, const std::string& text,
                                       const std::optional<std::string>& sizeKeyword) {
    PrinterSession* session = openSession(name);
    if (!session)
        return false;
    if (sizeKeyword)
        session->write(EscPosCommands::sizeCommand(session->profile, *sizeKeyword));
    session->write(EscPosCommands::encodeText(text));
    // Sent even without a keyword, this also leaves size byte 0 in the profile for later commands.
    session->write(EscPosCommands::normalSizeCommand(session->profile));
    return true;
}

bool LocalPrinterOperations::printTagLine(const std::string& name, const std::string& text) {
    PrinterSession* session = openSession(name);
    if (!session)
        return false;
    for (const Bytes& piece : EscPosCommands::tagLine(text))
        session->write(piece);
    return true;
}

bool LocalPrinterOperations::cutPaper(const std::string& name, std::optional<bool> alternative) {
    PrinterSession* session = openSession(name);
    if (!session)
        return false;
    // This tests for presence, not value: false still cuts, with the command as it stands, while
    // true first writes the profile's alternative byte.
    if (alternative)
        session->write(EscPosCommands::cutCommand(session->profile, *alternative));
    return true;
}

bool LocalPrinterOperations::rollPaper(const std::string& name, std::int32_t lines) {
    PrinterSession* session = openSession(name);
    if (!session)
        return false;
    for (const Bytes& command : EscPosCommands::feedCommands(session->profile, lines))
        session->write(command);
    return true;
}

bool LocalPrinterOperations::openCashDrawer(const std::string& name,
                                            const std::optional<DrawerParameters>& parameters) {
    PrinterSession* session = openSession(name);
    if (!session)
        return false;
    // The pulse does not come from the session's profile: after m = 0, t1 = 25, t2 = 250 on one
    // printer, a call without parameters on another sends 1B 70 00 19 FA.
    const Bytes pulse =
        parameters ? EscPosCommands::drawerPulse(m_drawerPulse, parameters->m, parameters->t1, parameters->t2)
                   : EscPosCommands::drawerPulse(m_drawerPulse);
    session->write(pulse);
    return true;
}

} // namespace kovra
