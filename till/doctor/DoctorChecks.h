#pragma once

#include "till/doctor/DoctorReport.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

class PrinterQueues;
class PrintJournal;
class TcpNetwork;

// The doctor's looks at the till, each a row or a few. They run in the till's
// working folder (the current directory) and change nothing there.
namespace DoctorChecks {

// The CUPS scheduler libcups is set up for (CUPS_SERVER honoured), then one
// row per queue: its IPP state and printer-state-reasons.
std::vector<DoctorCheck> scheduler(PrinterQueues& queues);

// Each network printer ("address:9100") the journal knows, asked its status
// all at once, each within `limit`.
std::vector<DoctorCheck> networkPrinters(const std::vector<std::string>& printers, TcpNetwork& network,
                                         std::chrono::milliseconds limit);

// The model profiles in `folder`: one row per file, with what the reader
// would pass over or read otherwise than its author meant, line by line.
std::vector<DoctorCheck> profiles(const std::string& folder);
// The problems of one profile's text, "line N: ..." each.
std::vector<std::string> profileProblems(const std::string& text);

DoctorCheck tillPage(const std::string& path);
// Unprinted tickets and the journal's own trouble; `journal` is null when
// there is no journal file yet.
DoctorCheck journal(PrintJournal* journal, std::int64_t nowMs);
// Free space in the folder; below warnBelow a warning, below failBelow a
// failure (the journal can no longer keep a ticket).
DoctorCheck freeSpace(const std::string& folder, std::uint64_t warnBelow, std::uint64_t failBelow);
// The newest end of the till's page process that the UI process recorded.
DoctorCheck lastPageProcessEnd(const std::string& logPath, std::int64_t nowMs);
// ./node and node-service/Main.js, and whether a service runs from this folder.
DoctorCheck companionService(const std::string& folder);

} // namespace DoctorChecks

} // namespace kovra
