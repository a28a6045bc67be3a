/*
 * Chooses a popup's frame, owner and rectangle by an exact match on its frame name.
 */
#include "browser/PopupPlacement.h"

namespace kovra {

PopupPlacement PopupPlacement::forFrameName(std::string_view frameName, ScreenSize primary) {
    // On a primary monitor of 1920 by 1080 this window starts at x = 1920, y = 0.
    if (frameName == customerDisplayName)
        return {.framed = false,
                .ownedByOpener = true,
                .x = primary.width,
                .y = 0,
                .width = primary.width,
                .height = primary.height};
    return {.framed = true,
            .ownedByOpener = false,
            .x = 0,
            .y = 0,
            .width = primary.width,
            .height = primary.height};
}

} // namespace kovra
