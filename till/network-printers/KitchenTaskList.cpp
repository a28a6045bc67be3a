/*
 * Keeps kitchen tickets in the print journal and prints them by one of two routes.
 * printKitchenList connects all slots, then claims, prints and settles each ticket in turn;
 * sendKitchenTicket sends a single ticket to the address stored in its body, without using the
 * slots. Both build their sends with ticketCommands, so a ticket looks the same either way. Each
 * route also waits for confirmation after the last send before it reports success.
 */
#include "till/network-printers/KitchenTaskList.h"

#include "platform/text/Codepage.h"
#include "till/network-printers/KitchenTicketJson.h"
#include "till/network-printers/NetPrinterLink.h"
#include "till/network-printers/PrinterLinkTable.h"
#include "till/print-tasks/PrintJournal.h"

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
    // The loop runs over its own list, so settling tickets in the journal does not disturb it.
    const std::vector<JournalTicket> items = m_journal.kitchenList();
    if (items.empty())
        return;
    // No ticket has been claimed at this point, so a failed connection leaves the journal as it
    // was.
    if (m_slots.connectKitchenSlots() != KitchenSlots::allConnected)
        return;
    PrinterProfile& profile = m_printers.kitchenProfile();
    for (const JournalTicket& ticket : items) {
        const std::optional<KitchenTaskItem> item = KitchenTicketJson::read(ticket.body);
        // The slot table has six entries; a ticket for another number, or
        // for a slot without a printer, has nowhere to go.
        if (!item || !KitchenSlots::validSlot(item->slot) || m_slots.slot(item->slot).addressText().empty()) {
            m_journal.discard(std::span(&ticket.id, 1));
            continue;
        }
        // The connection is tested first, so a ticket that cannot go out is not claimed. With
        // tickets for slots 2, 3 and 2, a failure of the first closes slot 2; the second still
        // prints and the third stays unclaimed.
        if (!m_slots.slot(item->slot).connected() || !m_journal.claim(ticket.id))
            continue; // its printer failed earlier in this run: it waits for the next
        // A claimed ticket is settled either way: finished when confirmed, otherwise given back
        // for a later run.
        if (printItem(*item, ticket.reprint, profile))
            m_journal.finish(ticket.id, TicketState::Sent);
        else
            m_journal.giveBack(ticket.id, "the kitchen printer did not take the whole ticket", true);
    }
    m_slots.closeKitchenSlots();
}

SendOutcome KitchenTaskList::sendKitchenTicket(const std::string& body, bool reprint) {
    std::string address;
    const std::optional<KitchenTaskItem> item = KitchenTicketJson::read(body, &address);
    // A body that cannot be read would not print on another try either, so the answer is Sent and
    // not a failure.
    if (!item)
        return {SendOutcome::Sent, "not a kitchen item", {}};
    // NotReached means that none of the ticket went out, whereas SendFailed below may leave part
    // of it on paper.
    if (m_links.openTaskLink(address) != PrintTaskStatus::Ok)
        return {SendOutcome::NotReached, "kitchen printer " + address + " not reached", {}};
    for (const Bytes& command : ticketCommands(*item, reprint, m_printers.kitchenProfile())) {
        if (m_links.sendOnTaskLink(address, command) != PrintTaskStatus::Ok)
            return {
                SendOutcome::SendFailed, "kitchen printer " + address + " did not take the whole ticket", {}};
    }
    if (!m_links.confirmDelivery(address))
        return {SendOutcome::SendFailed, "kitchen printer " + address + " dropped the connection", {}};
    return {SendOutcome::Sent, {}, {}};
}

} // namespace kovra
