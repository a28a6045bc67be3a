#include "till/virtual-printer/StatusReplies.h"

#include "till/preview/EscPosCommandTable.h"
#include "till/preview/QrCodeModules.h"
#include "till/virtual-printer/PrinterStatusBytes.h"

namespace kovra::vprinter {

namespace {

using preview::DLE;
using preview::FS;
using preview::GS;
constexpr char EOT = 0x04;
// A command is collected whole up to this size, so that the commands whose
// data ends with a NUL (tab positions, barcodes: at most 256 bytes) are seen
// to their end; of a longer one (an image) the rest is skipped by its count.
constexpr std::size_t maxHeadBytes = 300;
// GS ( k is collected whole (its data is at most 64 KiB), so that a stored
// QR code's size can be answered.
constexpr std::size_t maxSymbolCommandBytes = 5 + 0xFFFF;

bool isSymbolCommand(std::string_view head) {
    return head.size() >= 3 && head[0] == GS && head[1] == '(' && head[2] == 'k';
}

bool startsCommand(std::uint8_t byte) {
    return byte == preview::ESC || byte == GS || byte == FS || byte == DLE;
}

// GS ( H pL pH fn m d1 d2 d3 d4: pL 6, fn 48, m 48.
bool isProcessIdCommand(std::string_view head) {
    return head.size() == 11 && head[0] == GS && head[1] == '(' && head[2] == 'H' && head[3] == 6 &&
           head[4] == 0 && head[5] == '0' && head[6] == '0';
}

std::string printerId(unsigned n) {
    switch (n) {
    case 1:
    case 49:
        return "\x20"; // model
    case 2:
    case 50:
        return "\x03"; // two-byte characters, autocutter fitted
    case 3:
    case 51:
        return "\x10"; // firmware version
    case 65:
        return std::string("_1.00") + '\0';
    case 66:
        return std::string("_Kovra") + '\0';
    case 67:
        return std::string("_Kovra Virtual Printer") + '\0';
    case 68:
        return std::string("_00000001") + '\0';
    case 69:
        return std::string("_CHINA GB18030") + '\0';
    default:
        return {};
    }
}

} // namespace

std::string StatusReplies::answerTo(std::string_view head, const PrinterState& state) {
    if (head.size() != 3)
        return {};
    const unsigned n = static_cast<unsigned char>(head[2]);
    if (head[0] == DLE && head[1] == EOT)
        return realTimeStatus(state, n);
    if (head[0] == GS && head[1] == 'r')
        return sensorStatus(state, n);
    if (head[0] == GS && head[1] == 'I')
        return printerId(n);
    if (head[0] == GS && head[1] == 'a') {
        m_automaticStatus = n != 0;
        return m_automaticStatus ? automaticStatus(state) : std::string();
    }
    return {};
}

std::string StatusReplies::twoDimensionalSymbol(std::string_view command) {
    // GS ( k pL pH cn fn, then the function's bytes; only the QR code (cn 49).
    if (command.size() < 8 || command[5] != '1')
        return {};
    const char fn = command[6];
    const std::string_view rest = command.substr(7);
    if (fn == 'C' && rest[0] >= 1 && rest[0] <= 16)
        m_qrModuleDots = rest[0];
    else if (fn == 'E' && rest[0] >= '0' && rest[0] <= '3')
        m_qrErrorLevel = rest[0] - '0';
    else if (fn == 'P') {
        m_qrData = rest.substr(1);
        m_qrModulesPerSide = {};
    } else if (fn == 'R' && !m_qrData.empty())
        return qrCodeSize();
    return {};
}

std::string StatusReplies::qrCodeSize() {
    int& modules = m_qrModulesPerSide[static_cast<std::size_t>(m_qrErrorLevel)];
    if (modules == 0) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(m_qrData.data());
        const std::optional<preview::DotMatrix> symbol = preview::qrCodeModules(
            std::span(data, m_qrData.size()), static_cast<preview::QrErrorLevel>(m_qrErrorLevel));
        modules = symbol ? symbol->width : -1;
    }
    // Data that no QR code holds: no size, and "1", it cannot be printed.
    const std::string side = modules > 0 ? std::to_string(modules * m_qrModuleDots) : "0";
    const char printable = modules > 0 ? '0' : '1';
    return "76" + side + '\x1F' + side + '\x1F' + printable + '\0';
}

StatusReplies::Answers StatusReplies::feed(std::span<const std::uint8_t> bytes, const PrinterState& state) {
    Answers answers;
    for (const std::uint8_t byte : bytes)
        take(byte, state, answers);
    return answers;
}

void StatusReplies::take(std::uint8_t byte, const PrinterState& state, Answers& answers) {
    if (m_dataToSkip > 0) {
        --m_dataToSkip;
        return;
    }
    if (m_head.empty()) {
        if (startsCommand(byte))
            m_head.push_back(static_cast<char>(byte));
        else
            m_onlyStatusRequests = false;
        return; // text or a one-byte control
    }
    m_head.push_back(static_cast<char>(byte));
    const auto* head = reinterpret_cast<const std::uint8_t*>(m_head.data());
    const preview::EscPosCommand* command = preview::findEscPosCommand(head[0], head[1]);
    const std::span<const std::uint8_t> parameters(head + 2, m_head.size() - 2);
    // Unknown commands count as two bytes, where a real printer picks up too.
    const std::uint64_t length = command ? command->length(parameters) : 0;
    if (length == preview::notACommand) {
        m_head.clear();
        m_onlyStatusRequests = false;
        return;
    }
    const std::size_t answered = answers.now.size() + answers.whenPrinted.size();
    if (length > parameters.size()) {
        if (m_head.size() < (isSymbolCommand(m_head) ? maxSymbolCommandBytes : maxHeadBytes))
            return;
        m_dataToSkip = length - parameters.size();
    } else if (isSymbolCommand(m_head)) {
        answers.now += twoDimensionalSymbol(m_head);
    } else if (isProcessIdCommand(m_head)) {
        const std::string processId = "\x37\x22" + m_head.substr(7, 4) + '\0';
        (state.canPrint() ? answers.now : answers.whenPrinted) += processId;
    } else {
        answers.now += answerTo(m_head, state);
    }
    if (answers.now.size() + answers.whenPrinted.size() == answered)
        m_onlyStatusRequests = false;
    m_head.clear();
}

} // namespace kovra::vprinter
