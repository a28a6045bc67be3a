#include "till/network-printers/KitchenTaskList.h"

#include "platform/text/Codepage.h"
#include "till/network-printers/KitchenTicketJson.h"
#include "till/network-printers/NetPrinterLink.h"
#include "till/network-printers/NetworkTaskLinks.h"
#include "till/network-printers/PrinterLinkTable.h"
#include "till/print-tasks/PrintJournal.h"
#include "till/print-tasks/PrinterHealth.h"

#include <algorithm>
#include <array>

namespace kovra {

namespace {

// A ticket without text is summed up by its head.
std::string summaryOf(const KitchenTaskItem& item) {
    return ticketSummary(item.text.empty() ? item.head : item.text);
}

} // namespace

void KitchenTaskList::add(const KitchenTaskItem& item) {
    std::string address;
    // The address is stored with the ticket, so it can still be sent when the slot table no longer
    // has it. An invalid slot or one without a printer leaves address and key empty; the ticket is
    // journaled all the same.
    if (KitchenSlots::validSlot(item.slot))
        address = m_slots.slot(item.slot).addressText();
    const std::string printer = address.empty() ? std::string() : networkPrinterKey(address);
    const NewTicket ticket{TicketKind::Kitchen, printer, KitchenTicketJson::write(item, address),
                           summaryOf(item)};
    m_journal.add(std::span(&ticket, 1));
}

std::size_t KitchenTaskList::size() const {
    return m_journal.kitchenList().size();
}

std::vector<Bytes> KitchenTaskList::itemCommands(const KitchenTaskItem& item, PrinterProfile& profile) {
    std::vector<Bytes> commands;
    if (item.alert == 1)
        commands.emplace_back(EscPosCommands::kitchenAlert);
    if (!item.head.empty())
        commands.push_back(Codepage::toGbk(item.head));
    // Sent even when there is no text. The head goes out before it and so is not affected by the
    // ticket's size.
    commands.push_back(EscPosCommands::sizeCommand(profile, item.size));
    if (!item.text.empty())
        commands.push_back(Codepage::toGbk(item.text));
    // Ends the ticket's size before feed and cut, so the next ticket does not inherit it.
    commands.push_back(EscPosCommands::normalSizeCommand(profile));
    if (item.feed > 0) {
        // The amount goes into the roll command as it is, not in lines.
        for (Bytes& command : EscPosCommands::dotFeedCommands(profile, item.feed))
            commands.push_back(std::move(command));
    }
    if (item.cut)
        commands.push_back(EscPosCommands::cutCommand(profile, true));
    return commands;
}

std::vector<Bytes> KitchenTaskList::ticketCommands(const KitchenTaskItem& item, bool reprint,
                                                   PrinterProfile& profile) const {
    std::vector<Bytes> commands = itemCommands(item, profile);
    // The reprint line goes ahead of everything, the alert included.
    if (reprint)
        commands.insert(commands.begin(), Codepage::toGbk(m_reprintHeader) + "\r\n");
    return commands;
}

bool KitchenTaskList::printItem(const KitchenTaskItem& item, bool reprint, PrinterProfile& profile) {
    for (const Bytes& command : ticketCommands(item, reprint, profile)) {
        if (!m_slots.sendOnSlot(item.slot, command))
            return false; // the slot is closed: its later items wait too
    }
    // A send that succeeded does not yet prove that the printer has the bytes, so the ticket
    // counts as printed only after this confirmation.
    return m_slots.confirmSlot(item.slot);
}

void KitchenTaskList::printKitchenList() {
    const std::vector<JournalTicket> items = m_journal.kitchenList();
    if (items.empty())
        return;
    if (m_slots.connectKitchenSlots() != KitchenSlots::allConnected)
        return;
    PrinterProfile& profile = m_printers.kitchenProfile();
    std::array<std::vector<TakenTicket>, KitchenSlots::slotCount> taken;
    for (const JournalTicket& ticket : items) {
        const std::optional<KitchenTaskItem> item = KitchenTicketJson::read(ticket.body);
        // The slot table has six entries; a ticket for another number, or
        // for a slot without a printer, has nowhere to go.
        if (!item || !KitchenSlots::validSlot(item->slot) || m_slots.slot(item->slot).addressText().empty()) {
            m_journal.discard(std::span(&ticket.id, 1));
            continue;
        }
        if (!m_slots.slot(item->slot).connected() || !m_journal.claim(ticket.id))
            continue; // its printer failed earlier in this run: it waits for the next
        if (printItem(*item, ticket.reprint, profile))
            taken[static_cast<std::size_t>(item->slot)].push_back({ticket.id, ticket.printer});
        else
            m_journal.giveBack(ticket.id, "the kitchen printer did not take the whole ticket", true);
    }
    for (std::int32_t slot = 0; slot < KitchenSlots::slotCount; ++slot) {
        if (!taken[static_cast<std::size_t>(slot)].empty())
            settleSlot(slot, taken[static_cast<std::size_t>(slot)]);
    }
    m_slots.closeKitchenSlots();
}

PrinterCondition KitchenTaskList::askSlotPrinter(std::int32_t slot) {
    const std::string& address = m_slots.slot(slot).addressText();
    if (!m_statusMemory->worthAsking(address))
        return {};
    PrinterCondition condition = m_slots.askSlotStatus(slot, NetworkTaskLinks::statusTimeout);
    m_statusMemory->rememberAnswer(address, condition.answered);
    return condition;
}

void KitchenTaskList::settleSlot(std::int32_t slot, const std::vector<TakenTicket>& taken) {
    // A slot closed by a later ticket's failure: those before it were
    // acknowledged, and there is no connection left to ask on.
    if (!m_health || !m_slots.slot(slot).connected()) {
        for (const TakenTicket& ticket : taken)
            m_journal.finish(ticket.id, TicketState::Sent);
        return;
    }
    const PrinterCondition condition = askSlotPrinter(slot);
    // No answer may mean that the printer dropped the connection after
    // taking the bytes into its buffer unread, as a printer that resets does.
    const bool dropped = !condition.answered && !m_slots.confirmSlot(slot);
    std::vector<std::string> printers;
    for (const TakenTicket& ticket : taken) {
        if (dropped)
            m_journal.giveBack(ticket.id, "the kitchen printer dropped the connection after the ticket",
                               true);
        else if (!condition.answered)
            m_journal.finish(ticket.id, TicketState::Sent);
        else if (condition.readyToPrint())
            m_journal.finish(ticket.id, TicketState::Printed);
        else
            m_journal.noteUnconfirmed(ticket.id, PrinterHealth::describe(condition));
        if (std::find(printers.begin(), printers.end(), ticket.printer) == printers.end())
            printers.push_back(ticket.printer);
    }
    if (dropped)
        return;
    // Told after the journal has the tickets' states, so that the report
    // counts what waits.
    for (const std::string& printer : printers)
        m_health->update(printer, condition);
}

SendOutcome KitchenTaskList::sendKitchenTicket(const std::string& body, bool reprint) {
    std::string address;
    const std::optional<KitchenTaskItem> item = KitchenTicketJson::read(body, &address);
    if (!item)
        return {SendOutcome::Sent, "not a kitchen item", {}};
    if (m_links.openTaskLink(address) != PrintTaskStatus::Ok)
        return {SendOutcome::NotReached, "kitchen printer " + address + " not reached", {}};
    for (const Bytes& command : ticketCommands(*item, reprint, m_printers.kitchenProfile())) {
        if (m_links.sendOnTaskLink(address, command) != PrintTaskStatus::Ok)
            return {
                SendOutcome::SendFailed, "kitchen printer " + address + " did not take the whole ticket", {}};
    }
    const std::string dropped = "kitchen printer " + address + " dropped the connection";
    if (!m_statusMemory) {
        if (!m_links.confirmDelivery(address))
            return {SendOutcome::SendFailed, dropped, {}};
        return {SendOutcome::Sent, {}, {}};
    }
    // Asked as a network ticket's printer is: the retry worker records and
    // tells the answer alike.
    const std::optional<PrinterCondition> condition = m_statusMemory->afterTicket(address);
    if (!condition)
        return {SendOutcome::SendFailed, dropped, {}};
    return outcomeAfterSending(*condition);
}

} // namespace kovra
