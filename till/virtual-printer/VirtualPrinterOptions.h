/*
 * Carries the settings from the command line to main, which hands each group to the object it
 * concerns: the folder, paper width and retention to TicketFolder, the limits and faults to the
 * server, and the state to PrinterControl.
 */
#pragma once

#include "till/virtual-printer/PrinterState.h"
#include "till/virtual-printer/TicketRetention.h"
#include "till/virtual-printer/VirtualPrinterServer.h"

#include <netinet/in.h>
#include <optional>
#include <string>
#include <vector>

namespace kovra::vprinter {

struct VirtualPrinterOptions {
    // All zero until the parser puts in the default address, before it reads any argument.
    sockaddr_in listen{};
    std::string folder;
    // Dots across the paper; the command line accepts 576 or 384.
    int paperDots = 576;
    // Empty means that the preview does not listen.
    std::optional<sockaddr_in> http;
    ServerLimits limits;
    RetentionLimits retention;
    // The state it is switched on in, and goes back to on a power cycle.
    PrinterState state;
    NetworkFaults faults;
};

// Printed to stderr ahead of the reason when parsing fails.
inline constexpr const char* virtualPrinterUsage =
    "usage: kovra-virtual-printer --out DIR [--listen 127.0.0.1:9100] [--width 576|384]\n"
    "                             [--http 127.0.0.1:PORT] [--idle-seconds N] [--max-seconds N]\n"
    "                             [--max-bytes N] [--keep-tickets N] [--keep-megabytes N]\n"
    "                             [--min-free-megabytes N] [--paper ok|near-end|out]\n"
    "                             [--cover open|closed] [--online 1|0] [--reset-after-bytes N]\n"
    "                             [--reset-times K] [--single-session]\n"
    "       (--NAME=VALUE works for every option with a value)\n";

// Empty with `error` set when the arguments are not usable.
std::optional<VirtualPrinterOptions> parseVirtualPrinterOptions(const std::vector<std::string>& arguments,
                                                                std::string& error);

} // namespace kovra::vprinter
