#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovra::vprinter {

// The ticket folder of a spooler queue, from its device address
// "kovrapreview:/var/spool/kovra-preview" (or "kovrapreview:///…"), with an
// optional "?width=384" for 58 mm paper.
struct CupsDeviceUri {
    std::string folder;
    int paperDots = 576;
};

inline constexpr std::string_view cupsBackendScheme = "kovrapreview";

// Empty when the address is not ours, its folder is not absolute or it
// climbs with "..": the queue's address must never lead elsewhere.
std::optional<CupsDeviceUri> parseCupsDeviceUri(std::string_view uri);

} // namespace kovra::vprinter
