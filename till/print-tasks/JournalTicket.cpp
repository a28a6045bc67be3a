/*
 * Converts ticket states and kinds to the words kept in the journal, builds and takes apart
 * network printer keys, and shortens a ticket's text to a summary. Both directions of the state
 * conversion search one table, so a new state needs a single entry there.
 */
#include "till/print-tasks/JournalTicket.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kovra {

namespace {

constexpr std::array<std::pair<TicketState, std::string_view>, 6> stateNames = {{
    {TicketState::Waiting, "waiting"},
    {TicketState::Sending, "sending"},
    {TicketState::Sent, "sent"},
    {TicketState::Printed, "printed"},
    {TicketState::Held, "held"},
    {TicketState::Discarded, "discarded"},
}};

constexpr std::string_view networkPort = ":9100";
// Enough of a ticket's first line to recognise it in the cashier's notice.
constexpr std::size_t summaryBytes = 120;

} // namespace

std::string networkPrinterKey(std::string_view address) {
    return std::string(address) + std::string(networkPort);
}

std::optional<std::string> networkPrinterAddress(std::string_view printer) {
    if (!printer.ends_with(networkPort))
        return std::nullopt;
    return std::string(printer.substr(0, printer.size() - networkPort.size()));
}

std::string ticketSummary(std::string_view utf8Text) {
    std::string_view line = utf8Text.substr(0, utf8Text.find_first_of("\r\n"));
    // For a line of nothing but spaces the search returns npos, which min turns into the line's
    // size, so the summary becomes empty.
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (line.size() <= summaryBytes)
        return std::string(line);
    std::size_t cut = summaryBytes;
    // Bytes of the form 10xxxxxx continue a character. If byte 120 is the second byte of a
    // two-byte character, cut steps back to 119 and the whole character is left out.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 sequence
    return std::string(line.substr(0, cut));
}

std::string_view stateName(TicketState state) {
    for (const auto& [value, name] : stateNames) {
        if (value == state)
            return name;
    }
    return "waiting";
}

std::optional<TicketState> stateNamed(std::string_view name) {
    for (const auto& [value, stateText] : stateNames) {
        if (stateText == name)
            return value;
    }
    return std::nullopt;
}

std::string_view kindName(TicketKind kind) {
    return kind == TicketKind::Kitchen ? "kitchen" : "task";
}

} // namespace kovra
