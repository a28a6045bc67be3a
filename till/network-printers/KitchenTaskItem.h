#pragma once

#include <cstdint>
#include <string>

namespace kovra {

// One kitchen ticket (or ticket part) queued for the printer of a kitchen
// slot. The strings are UTF-8, as the page gave them; head and text reach
// the printer in its code page (GBK).
struct KitchenTaskItem {
    std::int32_t slot = 0;
    std::string head; // sent raw before everything else
    std::string text;
    std::string size; // "zoomIn", "zoomH", "zoomW"; anything else keeps the size
    std::int32_t feed = 0;
    bool cut = false;
    std::int32_t alert = 0; // 1 sounds the kitchen alert first
};

} // namespace kovra
