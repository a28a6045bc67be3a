#pragma once

#include "till/printer/EscPosCommands.h"
#include "till/printer/PrinterProfile.h"

#include <array>

namespace kovra {

// The cash drawer pulse of openCashDraw. It belongs to no profile; parameters
// given once stay for every later pulse, on any printer, for the life of the
// process.
struct DrawerPulse {
    std::array<Byte, 5> bytes = EscPosCommands::initialDrawerPulse;
};

} // namespace kovra
