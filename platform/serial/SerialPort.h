#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace kovra {

// An open serial line. Closing is destroying the object.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Writes all bytes, waiting for the line as long as the bytes need to go
    // out at its speed (plus a margin); false when they could not all be written.
    virtual bool write(std::string_view bytes) = 0;
    // One byte from the line, or nothing when none arrives within the timeout.
    virtual std::optional<unsigned char> readByte(std::chrono::milliseconds timeout) = 0;
};

} // namespace kovra
