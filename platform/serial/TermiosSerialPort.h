#pragma once

#include "platform/serial/SerialPort.h"
#include "platform/system/UniqueFd.h"

#include <memory>
#include <string>
#include <utility>

namespace kovra {

// A serial line through termios, held exclusively: exclusive mode on the
// terminal (TIOCEXCL) keeps other programs from opening it, and an advisory
// lock (flock) keeps out those that respect locks. The line is set to 2400
// baud, 8 data bits, no parity, 1 stop bit, raw, without flow control, with
// DTR and RTS off, which is what the customer displays expect.
class TermiosSerialPort final : public SerialPort {
public:
    static constexpr int baudRate = 2400;

    // Null when the device cannot be opened, is no terminal, or is held by
    // another program (an open file with a lock, or exclusive mode).
    static std::unique_ptr<TermiosSerialPort> open(const std::string& devicePath);
    ~TermiosSerialPort() override;
    TermiosSerialPort(const TermiosSerialPort&) = delete;
    TermiosSerialPort& operator=(const TermiosSerialPort&) = delete;

    bool write(std::string_view bytes) override;
    std::optional<unsigned char> readByte(std::chrono::milliseconds timeout) override;

private:
    explicit TermiosSerialPort(UniqueFd fd) : m_fd(std::move(fd)) {}
    UniqueFd m_fd;
};

} // namespace kovra
