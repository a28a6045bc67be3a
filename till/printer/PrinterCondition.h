#pragma once

#include <string>
#include <vector>

namespace kovra {

// What a printer said about itself when asked: over the network the real-time
// status bytes, through the spooler the queue's state. The reasons are IPP
// printer-state-reasons keywords ("media-empty", "media-low", "cover-open",
// "offline-report", "other"), so that both kinds of printer speak one
// language to the page and to the cashier.
struct PrinterCondition {
    // False when the printer gave no status at all (cheap printers ignore the
    // requests); the other members then say nothing.
    bool answered = false;
    bool online = true;
    std::vector<std::string> reasons;

    // A printer that does not take a connection: offline, as far as anyone
    // can tell.
    static PrinterCondition unreachable() {
        return {.answered = true, .online = false, .reasons = {"offline-report"}};
    }

    // Paper, cover and line in order: what it was given will come out.
    bool readyToPrint() const {
        for (const std::string& reason : reasons) {
            if (reason != "media-low")
                return false;
        }
        return online;
    }
    bool operator==(const PrinterCondition&) const = default;
};

} // namespace kovra
