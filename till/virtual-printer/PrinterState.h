#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovra::vprinter {

enum class Paper { ok, nearEnd, out };

// What a printer in trouble shows: its paper, its cover and whether it is
// switched online. It prints only when all three allow it.
struct PrinterState {
    Paper paper = Paper::ok;
    bool coverOpen = false;
    bool online = true;

    bool canPrint() const { return online && !coverOpen && paper != Paper::out; }
    bool operator==(const PrinterState&) const = default;
};

// The words the command line and the HTTP view use: paper ok|near-end|out,
// cover open|closed, online 1|0. Each setter is false for any other word.
bool setPaper(PrinterState& state, std::string_view word);
bool setCover(PrinterState& state, std::string_view word);
bool setOnline(PrinterState& state, std::string_view word);

// {"paper":"near-end","cover":"closed","online":1}
std::string stateJson(const PrinterState& state);

// The state after a query such as "paper=out&online=0": the named parts
// change, the others stay. Empty for an unknown name or value.
std::optional<PrinterState> stateAfterQuery(PrinterState state, std::string_view query);

} // namespace kovra::vprinter
