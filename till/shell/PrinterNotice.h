#pragma once

#include "till/bridge/BridgeProtocol.h"

#include <cstdint>
#include <functional>
#include <gtk/gtk.h>
#include <map>
#include <string>
#include <vector>

namespace kovra {

// The cashier's notice of printers with problems: a strip over the bottom of
// the till page, one entry per printer, with the tickets that wait for the
// cashier's decision. It is no dialog: it never takes the keyboard from the
// page, so the counter keeps working while it is shown.
class PrinterNotice {
public:
    using ActionSender = std::function<void(const BridgeProtocol::JournalAction&)>;

    explicit PrinterNotice(ActionSender sendAction);
    ~PrinterNotice();
    PrinterNotice(const PrinterNotice&) = delete;
    PrinterNotice& operator=(const PrinterNotice&) = delete;

    // The notice's widget, for an overlay of the main window.
    GtkWidget* widget() const { return m_revealer; }
    // A printer's new health: its entry appears, changes or goes away.
    void update(const BridgeProtocol::PrinterHealthMessage& message);
    // Every entry goes: the process that reported them has ended, and their
    // tickets' buttons would answer to no one.
    void clear();

private:
    struct Entry {
        GtkWidget* bar = nullptr;
        std::vector<std::int64_t> ticketIds;
    };

    void remove(const std::string& printer);
    void fill(Entry& entry, const BridgeProtocol::PrinterHealthMessage& message);
    void answer(const std::string& printer, BridgeProtocol::JournalAction::Kind kind);
    void revealIfAny();

    ActionSender m_sendAction;
    GtkWidget* m_revealer;
    GtkWidget* m_list;
    std::map<std::string, Entry> m_entries;
};

} // namespace kovra
