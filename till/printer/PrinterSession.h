#pragma once

#include "platform/cups/Spooler.h"
#include "till/printer/PrinterProfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kovra {

// A till window's page, by the engine's page id; noPage for none.
using PageId = std::uint64_t;
inline constexpr PageId noPage = 0;

// One printer key's entry in the registry: its open spooler printer (none
// while closed), the model it was last opened with, and its command set. The
// command set outlives closing and reopening the printer.
struct PrinterSession {
    std::unique_ptr<SpoolerPrinter> printer;
    std::string model;
    PrinterProfile profile;
    // The page whose call opened the printer: its documents going away close
    // it, another page's do not.
    PageId openedBy = noPage;

    bool isOpen() const { return printer != nullptr; }

    // Opens the printer of that name; a printer already open under this key is
    // closed first, so its connection is not leaked. False (and closed) when
    // the spooler cannot open it.
    bool open(Spooler& spooler, const std::string& name);
    // Closes the printer if open, ending a document still in progress.
    void close() {
        printer.reset();
        openedBy = noPage;
    }
    // One write of the bytes; false when closed or refused by the spooler.
    bool write(std::string_view bytes);
};

} // namespace kovra
