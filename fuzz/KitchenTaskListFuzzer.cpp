// Kitchen tickets as the page queues them (slot, head, text, size keyword,
// feed, cut, alert; the strings converted from the page's Unicode to the
// printers' code page), printed on the six kitchen slots through a scripted
// network with the shipped kitchen profile.
#include "till/network-printers/KitchenSlots.h"
#include "till/network-printers/KitchenTaskList.h"
#include "till/network-printers/PrinterLinkTable.h"
#include "till/printer/PrinterRegistry.h"

#include "tests/fixtures/MemoryPrintJournal.h"
#include "tests/fixtures/RecordingMessageBox.h"
#include "tests/fixtures/ScriptedTcpNetwork.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace kovra;

// The most bytes an item can add besides its head and text: the alert, two
// size commands, up to 127 pre-feeds and the feed, and the cut.
constexpr std::size_t itemCommandBytes = 5 + 2 * 3 + 128 * 3 + 3;

std::string pageString(FuzzedDataProvider& provider) {
    return provider.ConsumeRandomLengthString(256);
}

KitchenTaskItem pageItem(FuzzedDataProvider& provider) {
    KitchenTaskItem item;
    item.slot = provider.ConsumeBool() ? provider.ConsumeIntegralInRange<std::int32_t>(-1, 6)
                                       : provider.ConsumeIntegral<std::int32_t>();
    item.head = pageString(provider);
    item.text = pageString(provider);
    item.size = pageString(provider);
    item.feed = provider.ConsumeIntegral<std::int32_t>();
    item.cut = provider.ConsumeBool();
    item.alert = provider.ConsumeIntegral<std::int32_t>();
    return item;
}

void check(bool holds) {
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    test::ScriptedTcpNetwork network;
    test::RecordingMessageBox messageBox;
    KitchenSlots slots(network, messageBox);
    PrinterRegistry printers{ProfileDirectory(KOVRA_SOURCE_DIR "/till/resources/dev")};
    printers.reloadKitchenProfile();
    test::MemoryPrintJournal journal;
    PrinterLinkTable links{network};
    KitchenTaskList list(slots, printers, journal.journal, links, "REPRINT");

    const std::uint8_t slotMask = provider.ConsumeIntegral<std::uint8_t>();
    for (int slot = 0; slot < KitchenSlots::slotCount; ++slot) {
        if (slotMask & (1u << slot))
            slots.assignSlot("127.0.0." + std::to_string(slot + 1), slot);
    }
    std::size_t mostBytes = 0;
    while (provider.remaining_bytes() > 0) {
        KitchenTaskItem item = pageItem(provider);
        std::size_t itemBytes = 0;
        for (const Bytes& command : KitchenTaskList::itemCommands(item, printers.kitchenProfile()))
            itemBytes += command.size();
        check(itemBytes <= item.head.size() + item.text.size() + itemCommandBytes);
        mostBytes += itemBytes;
        list.add(std::move(item));
    }
    list.printKitchenList();
    check(list.size() == 0);
    std::size_t sent = 0;
    for (const auto& socket : network.sockets())
        sent += socket.bytes.size();
    check(sent <= mostBytes);
    return 0;
}
