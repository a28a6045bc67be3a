#include "till/peripherals/SerialPortService.h"

#include "platform/text/Codepage.h"
#include "till/printer/EscPosCommands.h"

namespace kovra {

namespace {

constexpr char escape = 0x1B;
constexpr char carriageReturn = 0x0D;

} // namespace

bool SerialPortService::open(std::string_view name) {
    close();
    m_portName = std::string(name);
    m_port = m_ports.open(name);
    return isOpen();
}

std::string SerialPortService::displayFrame(std::uint8_t lamp, std::string_view ansiText) {
    // Lamp 0 is sent like any other: its zero byte is part of the frame, not an end.
    std::string frame{escape, 's', static_cast<char>(lamp), escape, 'Q', 'A'};
    frame.append(ansiText.substr(0, ansiText.find('\0')));
    frame.push_back(carriageReturn);
    return frame;
}

bool SerialPortService::sendDisplayText(std::int32_t lamp, std::string_view text) {
    if (!m_port)
        return false;
    const auto lampSelect = static_cast<std::uint8_t>(lamp & 0xFF);
    return m_port->write(displayFrame(lampSelect, Codepage::toGbk(text)));
}

bool SerialPortService::requestPrinterStatus() {
    if (!m_port || !m_port->write(EscPosCommands::errorStatusRequest))
        return false;
    // The status itself is of no use to the page; only that the printer answered.
    return m_port->readByte(statusReplyTimeout).has_value();
}

} // namespace kovra
