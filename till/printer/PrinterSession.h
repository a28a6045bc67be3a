#pragma once

#include "platform/Spooler.h"
#include "till/printer/PrinterProfile.h"

#include <memory>
#include <span>
#include <string>

namespace kovra {

// One printer key's entry in the registry: its open spooler printer (none
// while closed), the model it was last opened with, and its command set. The
// command set outlives closing and reopening the printer.
struct PrinterSession {
    std::unique_ptr<SpoolerPrinter> printer;
    std::u16string model;
    PrinterProfile profile;

    bool isOpen() const { return printer != nullptr; }

    // Opens the printer of that name; a printer already open under this key is
    // closed first, so its connection is not leaked. False (and closed) when
    // the spooler cannot open it.
    bool open(Spooler& spooler, const std::u16string& name);
    // Closes the printer if open, ending a document still in progress.
    void close() { printer.reset(); }
    // One write of the bytes; false when closed or refused by the spooler.
    bool write(std::span<const Byte> bytes);
};

} // namespace kovra
