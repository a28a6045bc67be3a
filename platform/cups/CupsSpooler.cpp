#include "platform/cups/CupsSpooler.h"

#include "platform/cups/CupsPrinter.h"
#include "platform/cups/DeferredPagePrinter.h"
#include "platform/system/Diagnostics.h"

#include <string>

namespace kovra {

namespace {

// Long enough for a busy scheduler, short enough not to freeze the page for
// long when the configured server is gone.
constexpr int connectTimeoutMs = 10000;

} // namespace

std::unique_ptr<SpoolerPrinter> CupsSpooler::open(std::string_view printerName) {
    // An empty name would select the default destination; the page always
    // names the printer it means.
    if (printerName.empty())
        return nullptr;
    const std::string name(printerName);
    // The server first: reading it also takes the port from "host:port".
    const std::string server = cupsServer();
    const int port = ippPort();
    http_t* connection = httpConnect2(server.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                      connectTimeoutMs, nullptr);
    if (!connection) {
        diagnostic("spooler", "cannot reach the print server " + server);
        return nullptr;
    }
    cups_dest_t* destination = cupsGetNamedDest(connection, name.c_str(), nullptr);
    if (!destination) {
        diagnostic("spooler", "no printer named " + name);
        httpClose(connection);
        return nullptr;
    }
    cups_dinfo_t* information = cupsCopyDestInfo(connection, destination);
    if (!information) {
        diagnostic("spooler", "cannot read the printer " + name + ": " + cupsLastErrorString());
        cupsFreeDests(1, destination);
        httpClose(connection);
        return nullptr;
    }
    return std::make_unique<DeferredPagePrinter>(
        std::make_unique<CupsPrinter>(connection, destination, information), name);
}

} // namespace kovra
