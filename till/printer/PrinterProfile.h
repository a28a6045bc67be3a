#pragma once

#include <array>
#include <cstdint>

namespace kovra {

using Byte = std::uint8_t;

// The command set of one printer model, read from its profile file. The fields
// are fixed-width byte commands whose parameter bytes the printing code writes
// in place; such a change stays until the profile is loaded again. A profile
// that was never loaded is all zeros.
struct PrinterProfile {
    std::array<Byte, 3> roll{};
    Byte rollP1 = 0;
    Byte rollP2 = 0;
    std::array<Byte, 3> cut{};
    Byte cutP = 0;
    std::array<Byte, 3> zoom{};
    std::array<Byte, 3> align{};
    Byte zoomP1 = 0;
    Byte zoomP2 = 0;
    Byte zoomBoth = 0; // zoomP1 | zoomP2, computed when loaded
    std::array<Byte, 8> img{};
    std::array<Byte, 3> imgPrint{};
    std::array<Byte, 5> cashdraw{};
    std::array<Byte, 5> beep{};
    // The model answers the process ID request (GS ( H) once what was sent
    // before it is printed; most cheap printers ignore it, so by default the
    // till does not ask. From "[status] processId=1".
    bool supportsProcessId = false;

    bool operator==(const PrinterProfile&) const = default;
};

} // namespace kovra
