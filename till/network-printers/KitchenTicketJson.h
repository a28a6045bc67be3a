#pragma once

#include "till/network-printers/KitchenTaskItem.h"

#include <optional>
#include <string>
#include <string_view>

namespace kovra {

// A kitchen item as the print journal keeps it: its fields and the address
// its slot had when it was queued, as one JSON object.
struct KitchenTicketJson {
    static std::string write(const KitchenTaskItem& item, std::string_view address);
    // nullopt when the text is not such an object.
    static std::optional<KitchenTaskItem> read(std::string_view json, std::string* address = nullptr);
};

} // namespace kovra
