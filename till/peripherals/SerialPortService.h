#pragma once

#include "platform/serial/SerialPorts.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The one serial port the page works with: a customer price display, or a
// serial ESC/POS printer asked for its status. Process-wide, so the port stays
// open across page reloads until the page closes it.
class SerialPortService {
public:
    // How long the status request waits for the printer's reply byte.
    static constexpr std::chrono::milliseconds statusReplyTimeout{1000};

    explicit SerialPortService(SerialPorts& ports) : m_ports(ports) {}

    std::vector<std::string> listPorts() { return m_ports.list(); }
    // Closes the open port first; false when the new one cannot be opened.
    bool open(std::string_view name);
    void close() { m_port.reset(); }
    bool isOpen() const { return m_port != nullptr; }
    const std::string& portName() const { return m_portName; }

    // Shows the text on the display's lamp (the low 8 bits of the number),
    // under the DeviceLock. False when no port is open or the write failed.
    bool sendDisplayText(std::int32_t lamp, std::string_view text);
    // Sends DLE EOT 3 and reads the one-byte reply, under the DeviceLock.
    // False when no port is open or no reply came.
    bool requestPrinterStatus();

    // ESC s n, ESC Q A, the text in the ANSI code page up to its first NUL, CR.
    static std::string displayFrame(std::uint8_t lamp, std::string_view ansiText);

private:
    SerialPorts& m_ports;
    std::unique_ptr<SerialPort> m_port;
    std::string m_portName;
};

} // namespace kovra
