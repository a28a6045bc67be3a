#pragma once

#include "platform/cups/Spooler.h"
#include "platform/dialogs/MessageBox.h"
#include "till/printer/DrawerPulse.h"
#include "till/printer/PrinterRegistry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kovra {

// The page's direct operations on spooler printers, by printer name. Every
// operation looks the name up first, so asking about a name leaves an entry.
// Printing operations answer false when the printer is not open. All of them
// run under the DeviceLock that their caller holds, given up only while a
// message box is open (the device's dialogs do that; see
// DialogsOutsideDeviceLock). Each command goes to the spooler as a write of
// its own.
class LocalPrinterOperations {
public:
    struct DrawerParameters {
        std::int32_t m;
        std::int32_t t1;
        std::int32_t t2;
    };

    LocalPrinterOperations(PrinterRegistry& printers, Spooler& spooler, MessageBox& messageBox,
                           DrawerPulse& drawerPulse)
        : m_printers(printers), m_spooler(spooler), m_messageBox(messageBox), m_drawerPulse(drawerPulse) {}

    bool openPrinter(const std::string& name);
    // Opens and, once open, remembers the model and loads its profile.
    bool openPrinter(const std::string& name, const std::string& model);
    // Closes an open printer and forgets its entry and profile; a closed one is
    // left alone.
    void closePrinter(const std::string& name);

    // Opens the printer if needed and starts a RAW document and its page;
    // failures are shown to the user and leave the printer closed.
    bool startDocument(const std::string& name);
    // Ends page and document and closes the printer, whatever the answers.
    // False when the spooler did not print the document, an empty one
    // included: the CUPS spooler drops a task that received no byte.
    bool endDocument(const std::string& name);

    // Size command (only with a keyword), the text, back to normal size.
    bool printText(const std::string& name, const std::string& text,
                   const std::optional<std::string>& sizeKeyword);
    bool printTagLine(const std::string& name, const std::string& text);
    // nullopt: write nothing (but still answer whether the printer is open).
    bool cutPaper(const std::string& name, std::optional<bool> alternative);
    bool rollPaper(const std::string& name, std::int32_t lines);
    // Without parameters the drawer pulse goes out as it stands.
    bool openCashDrawer(const std::string& name, const std::optional<DrawerParameters>& parameters);

private:
    // The open session of the name, or null when its printer is not open.
    PrinterSession* openSession(const std::string& name);
    void fail(std::string_view caption, std::string_view text);

    PrinterRegistry& m_printers;
    Spooler& m_spooler;
    MessageBox& m_messageBox;
    DrawerPulse& m_drawerPulse;
};

} // namespace kovra
