#pragma once

#include "platform/dialogs/MessageBox.h"
#include "platform/network/TcpNetwork.h"
#include "till/network-printers/NetPrinterLink.h"
#include "till/network-printers/NetTimeouts.h"
#include "till/printer/PrinterCondition.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kovra {

// The six kitchen printers that the page assigns to slots by address. They
// are connected all at once for one run of the kitchen list and closed after
// it; the slot commands write to the slots' sockets as they stand.
class KitchenSlots {
public:
    static constexpr int slotCount = 6;

    // Answers of connectKitchenSlots.
    static constexpr int allConnected = 0;
    static constexpr int printerNoAnswer = -1;  // "设备未就绪!"
    static constexpr int socketError = -2;      // "参数错误!"
    static constexpr int modeChangeFailed = -3; // "通讯模式更改错误!"

    KitchenSlots(TcpNetwork& network, MessageBox& messageBox, NetTimeouts timeouts = {});

    static bool validSlot(std::int32_t slot) { return slot >= 0 && slot < slotCount; }

    // Names the slot's printer; no connection is made yet. False for a slot
    // number the table does not have.
    bool assignSlot(std::string_view address, std::int32_t slot);
    // Closes every slot and forgets their addresses.
    void clearSlots();

    // Connects every slot that has an address, in slot order. The first
    // failure is shown to the user and closes every slot again, so that no
    // printer is left holding a connection nobody uses. Answers allConnected
    // or one of the failure codes.
    int connectKitchenSlots();
    // Closes every slot; the addresses stay.
    void closeKitchenSlots();

    // Every byte to the slot's printer; false (nothing sent) when the slot
    // number is out of range or the slot is not connected. A slot whose
    // printer did not take every byte is closed.
    bool sendOnSlot(std::int32_t slot, std::span<const std::uint8_t> bytes);
    bool sendOnSlot(std::int32_t slot, std::string_view bytes) {
        return sendOnSlot(slot, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }

    // After an item: every byte sent on the slot reached its printer and the
    // connection still stands. A slot that failed is closed.
    bool confirmSlot(std::int32_t slot);

    // After the slot's items: asks its printer how it is on the slot's
    // connection (answered = false when it says nothing or the slot is
    // closed).
    PrinterCondition askSlotStatus(std::int32_t slot, std::chrono::milliseconds timeout);

    // A JavaScript context went away: the next connectKitchenSlots makes new
    // sockets.
    void onContextReleased();

    const NetPrinterLink& slot(int index) const { return m_slots.at(static_cast<std::size_t>(index)); }
    bool slotSocketsMade() const { return m_slotSocketsMade; }

private:
    int fail(int code, std::string_view message);

    TcpNetwork& m_network;
    MessageBox& m_messageBox;
    NetTimeouts m_timeouts;
    std::array<NetPrinterLink, slotCount> m_slots;
    bool m_slotSocketsMade = false;
};

} // namespace kovra
