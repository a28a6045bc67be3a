#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kovra {

// Tells apart what a printer sends back, byte by byte: real-time status bytes
// (answers to DLE EOT), the four-byte automatic status blocks some printers
// volunteer, and header-to-NUL block replies (the process ID answer 37 ...,
// the GS I answers 5F ...). Anything else is passed over, so that a stray
// byte cannot be taken for a status or make a block never end.
class PrinterReplyScanner {
public:
    enum class Found { Nothing, StatusByte, Block };

    // What `byte` completes. A block's bytes, header to NUL, are then in block().
    Found feed(std::uint8_t byte);
    std::span<const std::uint8_t> block() const { return m_block; }

    // Longer than any block reply the till asks for; a longer run is noise.
    static constexpr std::size_t longestBlock = 80;

private:
    std::size_t m_automaticStatusLeft = 0;
    bool m_inBlock = false;
    std::vector<std::uint8_t> m_block;
};

} // namespace kovra
