#pragma once

#include "till/printer/PrinterProfile.h"

#include <array>

namespace kovra {

// The cash drawer pulse of openCashDraw: ESC p m t1 t2, starting as m = 1 and
// t1 = t2 = 50 (x 2 ms). It belongs to no profile; parameters given once stay
// for every later pulse, on any printer, for the life of the process.
struct DrawerPulse {
    std::array<Byte, 5> bytes{0x1B, 0x70, 0x01, 0x32, 0x32};
};

} // namespace kovra
