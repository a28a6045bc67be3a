#include "till/network-printers/KitchenSlots.h"

#include "platform/system/Diagnostics.h"
#include "till/network-printers/PrinterStatusQuery.h"

namespace kovra {

KitchenSlots::KitchenSlots(TcpNetwork& network, MessageBox& messageBox, NetTimeouts timeouts)
    : m_network(network), m_messageBox(messageBox), m_timeouts(timeouts) {}

bool KitchenSlots::assignSlot(std::string_view address, std::int32_t slot) {
    if (!validSlot(slot))
        return false;
    m_slots[static_cast<std::size_t>(slot)].setAddress(std::string(address));
    return true;
}

void KitchenSlots::clearSlots() {
    for (NetPrinterLink& link : m_slots) {
        link.close(m_timeouts.sendStall);
        link.clearAddress();
    }
    m_slotSocketsMade = false;
}

int KitchenSlots::connectKitchenSlots() {
    if (!m_slotSocketsMade) {
        // Replacing a socket closes the old one: sockets of an earlier run
        // that a context release left behind are not leaked.
        for (NetPrinterLink& link : m_slots)
            link.adoptSocket(m_network.openSocket());
        m_slotSocketsMade = true;
    }
    for (NetPrinterLink& link : m_slots) {
        if (link.addressText().empty())
            continue;
        // Without a socket the slot's tickets would be dropped unseen; the
        // list must rather stay queued, as for any connection failure.
        if (!link.hasSocket())
            return fail(socketError, "参数错误!");
        if (!link.makeNonBlocking())
            return fail(modeChangeFailed, "通讯模式更改错误!");
        switch (link.connect(m_timeouts.connect)) {
        case TcpConnectResult::Connected:
            break;
        case TcpConnectResult::NoAnswer:
            return fail(printerNoAnswer, "设备未就绪!");
        case TcpConnectResult::SocketError:
            return fail(socketError, "参数错误!");
        }
    }
    return allConnected;
}

int KitchenSlots::fail(int code, std::string_view message) {
    // Nothing is printed after a failure, so connections already made would
    // only keep those printers busy for other tills until the next run.
    closeKitchenSlots();
    m_messageBox.show("", message);
    return code;
}

void KitchenSlots::closeKitchenSlots() {
    for (NetPrinterLink& link : m_slots)
        link.close(m_timeouts.sendStall);
    m_slotSocketsMade = false;
}

bool KitchenSlots::sendOnSlot(std::int32_t slot, std::span<const std::uint8_t> bytes) {
    if (!validSlot(slot))
        return false;
    NetPrinterLink& link = m_slots[static_cast<std::size_t>(slot)];
    if (!link.connected())
        return false;
    if (link.send(bytes, m_timeouts.sendStall))
        return true;
    diagnostic("net", "kitchen printer " + link.addressText() + " did not take the whole ticket");
    // Part of a command may have gone out: whatever followed would print as
    // garbage, and a stuck printer would hold up every later ticket again.
    link.close(m_timeouts.sendStall);
    return false;
}

bool KitchenSlots::confirmSlot(std::int32_t slot) {
    if (!validSlot(slot))
        return false;
    NetPrinterLink& link = m_slots[static_cast<std::size_t>(slot)];
    if (link.awaitAcknowledged(m_timeouts.sendStall))
        return true;
    diagnostic("net", "kitchen printer " + link.addressText() +
                          " dropped the connection before it had the whole ticket");
    link.close(m_timeouts.sendStall);
    return false;
}

PrinterCondition KitchenSlots::askSlotStatus(std::int32_t slot, std::chrono::milliseconds timeout) {
    if (!validSlot(slot))
        return {};
    return askStatus(m_slots[static_cast<std::size_t>(slot)], timeout);
}

void KitchenSlots::onContextReleased() {
    m_slotSocketsMade = false;
}

} // namespace kovra
