#pragma once

#include "platform/cups/Spooler.h"

namespace kovra {

// The spooler over libcups, talking to the default CUPS server (so CUPS_SERVER
// and client.conf choose it). Each open printer keeps its own connection to the
// server, so documents on several printers can be in progress at once. A page
// that receives no byte is never sent (DeferredPagePrinter): the scheduler
// would fail it as a request without a file.
class CupsSpooler final : public Spooler {
public:
    CupsSpooler() = default;

    std::unique_ptr<SpoolerPrinter> open(std::string_view printerName) override;
};

} // namespace kovra
