#pragma once

#include "browser/PopupPlacement.h"

namespace kovra {

// The size of the primary monitor (the first one when none is marked
// primary): what the programs call "the screen" when they size windows.
ScreenSize primaryMonitorSize();

} // namespace kovra
