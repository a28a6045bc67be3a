#pragma once

#include <string_view>

namespace kovra {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// Where a window opened by the page goes. The customer display, opened under
// the frame name "顾客显示", starts at the right edge of the primary monitor,
// which puts it on a second monitor arranged to the right; it has no frame and
// belongs to the window that opened it. Every other popup is an ordinary framed
// window covering the primary monitor.
struct PopupPlacement {
    static constexpr std::string_view customerDisplayName = "顾客显示";

    bool framed = true;
    bool ownedByOpener = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    static PopupPlacement forFrameName(std::string_view frameName, ScreenSize primary);
    bool operator==(const PopupPlacement&) const = default;
};

} // namespace kovra
