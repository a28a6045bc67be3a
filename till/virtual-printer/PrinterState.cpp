/*
 * Turns the words for paper, cover and online into a PrinterState and back. stateAfterQuery() cuts
 * a query into name=value parts and hands each to setPart(), which picks the setter. paperWord()
 * serves both parsing and stateJson(), so the two directions cannot disagree on the paper words.
 */
#include "till/virtual-printer/PrinterState.h"

#include <algorithm>

namespace kovra::vprinter {

namespace {

std::string_view paperWord(Paper paper) {
    switch (paper) {
    case Paper::ok:
        return "ok";
    case Paper::nearEnd:
        return "near-end";
    case Paper::out:
        return "out";
    }
    return "ok";
}

bool setPart(PrinterState& state, std::string_view name, std::string_view value) {
    if (name == "paper")
        return setPaper(state, value);
    if (name == "cover")
        return setCover(state, value);
    if (name == "online")
        return setOnline(state, value);
    return false;
}

} // namespace

bool setPaper(PrinterState& state, std::string_view word) {
    // A new Paper value must be added to this list as well as to paperWord(), or its word is
    // refused.
    for (const Paper paper : {Paper::ok, Paper::nearEnd, Paper::out}) {
        if (word == paperWord(paper)) {
            state.paper = paper;
            return true;
        }
    }
    return false;
}

bool setCover(PrinterState& state, std::string_view word) {
    if (word != "open" && word != "closed")
        return false;
    state.coverOpen = word == "open";
    return true;
}

bool setOnline(PrinterState& state, std::string_view word) {
    if (word != "1" && word != "0")
        return false;
    state.online = word == "1";
    return true;
}

std::string stateJson(const PrinterState& state) {
    return "{\"paper\":\"" + std::string(paperWord(state.paper)) + "\",\"cover\":\"" +
           (state.coverOpen ? "open" : "closed") + "\",\"online\":" + (state.online ? "1" : "0") + "}";
}

// The parts are applied to a by-value copy, so a bad part after good ones leaves the caller's
// state untouched. An empty query returns the state as it is, and of a repeated name the last
// value wins.
std::optional<PrinterState> stateAfterQuery(PrinterState state, std::string_view query) {
    while (!query.empty()) {
        const std::string_view part = query.substr(0, query.find('&'));
        // The extra 1 drops the '&' as well, and min covers a last part that has none:
        // "paper=out&online=0" loses 10 characters, then min(9, 8) takes the remaining 8. A
        // trailing '&' is therefore accepted, while "&&" yields an empty part and fails.
        query.remove_prefix(std::min(part.size() + 1, query.size()));
        const auto equals = part.find('=');
        if (equals == std::string_view::npos ||
            !setPart(state, part.substr(0, equals), part.substr(equals + 1)))
            return std::nullopt;
    }
    return state;
}

} // namespace kovra::vprinter
