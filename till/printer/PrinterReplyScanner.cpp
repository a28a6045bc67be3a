#include "till/printer/PrinterReplyScanner.h"

#include "till/printer/PrinterStatusBytes.h"

namespace kovra {

namespace {

// The first byte of an automatic status block: bits 0, 1 and 7 clear, bit 4
// set. Its three other bytes have bit 4 clear, so none looks like a status.
bool startsAutomaticStatus(std::uint8_t byte) {
    return (byte & 0x93) == 0x10;
}

bool startsBlockReply(std::uint8_t byte) {
    return byte == 0x37 || byte == 0x5F;
}

} // namespace

PrinterReplyScanner::Found PrinterReplyScanner::feed(std::uint8_t byte) {
    if (m_automaticStatusLeft > 0) {
        --m_automaticStatusLeft;
        return Found::Nothing;
    }
    if (m_inBlock) {
        m_block.push_back(byte);
        if (byte == 0x00) {
            m_inBlock = false;
            return Found::Block;
        }
        if (m_block.size() >= longestBlock)
            m_inBlock = false;
        return Found::Nothing;
    }
    if (isRealTimeStatusByte(byte))
        return Found::StatusByte;
    if (startsAutomaticStatus(byte)) {
        m_automaticStatusLeft = 3;
        return Found::Nothing;
    }
    if (startsBlockReply(byte)) {
        m_block.assign(1, byte);
        m_inBlock = true;
    }
    return Found::Nothing;
}

} // namespace kovra
