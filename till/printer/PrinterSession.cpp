#include "till/printer/PrinterSession.h"

namespace kovra {

bool PrinterSession::open(Spooler& spooler, const std::string& name) {
    // Replacing a handle without closing it would leave its connection (and
    // any document on it) dangling until the process ends.
    close();
    printer = spooler.open(name);
    return isOpen();
}

bool PrinterSession::write(std::string_view bytes) {
    if (!printer)
        return false;
    return printer->write(bytes);
}

} // namespace kovra
