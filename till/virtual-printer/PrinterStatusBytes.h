#pragma once

#include "till/virtual-printer/PrinterState.h"

#include <string>

namespace kovra::vprinter {

// The status a printer in this state reports, byte for byte as the ESC/POS
// reference lays the bytes out. The drawer pin, the feed button and the
// mechanical errors are never reported: a virtual printer has none of them.

// DLE EOT n, n 1..4 (printer, offline cause, error, roll paper); empty for
// any other n.
std::string realTimeStatus(const PrinterState& state, unsigned n);

// GS r n: 1 or 49 the paper sensors, 2 or 50 the drawer connector; empty for
// any other n.
std::string sensorStatus(const PrinterState& state, unsigned n);

// The four bytes of automatic status back (GS a).
std::string automaticStatus(const PrinterState& state);

} // namespace kovra::vprinter
