#include "till/print-tasks/JournalTicket.h"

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

} // namespace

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
