#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

enum class TicketState { Waiting, Sending, Sent, Printed, Held, Discarded };
// What a ticket is: a task object of a print task document (its compact JSON
// in the printer's code page), or a kitchen list item (its fields as JSON).
enum class TicketKind { Task, Kitchen };

std::string_view stateName(TicketState state);
std::optional<TicketState> stateNamed(std::string_view name);
std::string_view kindName(TicketKind kind);

// The journal's name of a network printer: "address:9100".
std::string networkPrinterKey(std::string_view address);
// The address in such a name; nullopt for a spooler queue's name.
std::optional<std::string> networkPrinterAddress(std::string_view printer);
// The first line of a ticket's text for the cashier's notice: leading spaces
// dropped, cut short, never inside a UTF-8 character.
std::string ticketSummary(std::string_view utf8Text);

// A ticket as the page handed it over.
struct NewTicket {
    TicketKind kind = TicketKind::Task;
    // The spooler queue's name or the network printer's "address:9100": the
    // printer whose tickets go out in order.
    std::string printer;
    std::string body;
    // The first line of its text (UTF-8), for the cashier.
    std::string summary;
    // Added as already claimed by this process ("sending"): it goes to its
    // printer at once, and one commit then covers both steps.
    bool sendNow = false;
};

// A ticket in the journal.
struct JournalTicket : NewTicket {
    std::int64_t id = 0;
    TicketState state = TicketState::Waiting;
    int attempts = 0;
    std::string lastError;
    // Some of it may have printed before: the next copy is headed as a reprint.
    bool reprint = false;
    // Taken over from a process that ended: a kitchen item then goes to the
    // address its slot had, without waiting for the page's kitchen list.
    bool adopted = false;
    std::int64_t createdMs = 0;

    // Handed to a printer that said it cannot print it yet: the printer has
    // it, but only the cashier can tell whether it came out.
    bool unconfirmed() const { return state == TicketState::Sending && !lastError.empty(); }
};

} // namespace kovra
