#include "till/shell/PrinterNotice.h"

#include "platform/system/Diagnostics.h"
#include "till/shell/PrinterNoticeText.h"

namespace kovra {

namespace {

constexpr int printAgainResponse = 1;
constexpr int discardResponse = 2;
// However many printers and tickets there are, the notice leaves most of the
// page to the cashier: it scrolls beyond this height, and names only the
// first tickets of a printer (the buttons answer for all of them).
constexpr int tallestNotice = 240;
constexpr std::size_t ticketsNamed = 5;

void addLine(GtkWidget* box, const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
}

// A button of the notice is clicked but never focused: the page keeps the
// keyboard (a cashier typing an amount must not type into the notice).
void addButton(GtkInfoBar* bar, const char* text, int response) {
    GtkWidget* button = gtk_info_bar_add_button(bar, text, response);
    gtk_widget_set_can_focus(button, FALSE);
    gtk_widget_set_focus_on_click(button, FALSE);
}

// What a bar's buttons need to find their entry again: the entry may have
// changed, or gone, by the time GTK delivers the click.
struct BarOwner {
    PrinterNotice* notice;
    std::string printer;
};

} // namespace

PrinterNotice::PrinterNotice(ActionSender sendAction)
    : m_sendAction(std::move(sendAction)), m_revealer(g_object_ref_sink(gtk_revealer_new())),
      m_list(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)) {
    gtk_revealer_set_transition_type(GTK_REVEALER(m_revealer), GTK_REVEALER_TRANSITION_TYPE_SLIDE_UP);
    gtk_widget_set_valign(m_revealer, GTK_ALIGN_END);
    gtk_widget_set_halign(m_revealer, GTK_ALIGN_FILL);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), tallestNotice);
    gtk_widget_set_can_focus(scroller, FALSE);
    gtk_container_add(GTK_CONTAINER(scroller), m_list);
    gtk_container_add(GTK_CONTAINER(m_revealer), scroller);
    gtk_widget_show_all(m_revealer);
}

PrinterNotice::~PrinterNotice() {
    // No button may call back into a notice that is gone: destroying the
    // strip destroys the bars and their handlers (the window may have done so
    // already; the reference held keeps that safe).
    gtk_widget_destroy(m_revealer);
    g_object_unref(m_revealer);
}

void PrinterNotice::update(const BridgeProtocol::PrinterHealthMessage& message) {
    if (message.cancelled)
        diagnostic("printer-notice", "[" + message.printer + "] left to the till page");
    if (!PrinterNoticeText::wantsNotice(message)) {
        remove(message.printer);
        return;
    }
    auto [found, added] = m_entries.try_emplace(message.printer);
    Entry& entry = found->second;
    if (added) {
        entry.bar = gtk_info_bar_new();
        gtk_box_pack_start(GTK_BOX(m_list), entry.bar, FALSE, FALSE, 0);
        g_signal_connect_data(
            entry.bar, "response", G_CALLBACK(+[](GtkInfoBar*, int response, BarOwner* owner) {
                owner->notice->answer(owner->printer, response == printAgainResponse
                                                          ? BridgeProtocol::JournalAction::Kind::Print
                                                          : BridgeProtocol::JournalAction::Kind::Discard);
            }),
            new BarOwner{this, message.printer},
            +[](gpointer owner, GClosure*) { delete static_cast<BarOwner*>(owner); }, GConnectFlags{});
    }
    fill(entry, message);
    revealIfAny();
}

void PrinterNotice::fill(Entry& entry, const BridgeProtocol::PrinterHealthMessage& message) {
    GtkInfoBar* bar = GTK_INFO_BAR(entry.bar);
    GtkWidget* content = gtk_info_bar_get_content_area(bar);
    gtk_container_foreach(
        GTK_CONTAINER(content), +[](GtkWidget* child, gpointer) { gtk_widget_destroy(child); }, nullptr);
    GtkWidget* actions = gtk_info_bar_get_action_area(bar);
    gtk_container_foreach(
        GTK_CONTAINER(actions), +[](GtkWidget* child, gpointer) { gtk_widget_destroy(child); }, nullptr);

    GtkWidget* lines = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    std::string said;
    for (const std::string& line : PrinterNoticeText::conditionLines(message)) {
        addLine(lines, line);
        said += (said.empty() ? "" : "; ") + line;
    }
    if (!message.journalProblem.empty()) {
        addLine(lines, PrinterNoticeText::journalProblemWords());
        said += "; " + PrinterNoticeText::journalProblemWords();
    }
    if (message.waiting > 0)
        addLine(lines, PrinterNoticeText::waitingWords(message.waiting));
    entry.ticketIds.clear();
    for (const BridgeProtocol::PrinterHealthMessage::Ticket& ticket : message.tickets) {
        if (entry.ticketIds.size() < ticketsNamed)
            addLine(lines, PrinterNoticeText::ticketWords(ticket));
        entry.ticketIds.push_back(ticket.id);
    }
    if (entry.ticketIds.size() > ticketsNamed)
        addLine(lines, PrinterNoticeText::moreTicketsWords(entry.ticketIds.size() - ticketsNamed));
    gtk_box_pack_start(GTK_BOX(content), lines, TRUE, TRUE, 0);
    if (!entry.ticketIds.empty()) {
        addButton(bar, "重新打印 Print again", printAgainResponse);
        addButton(bar, "放弃 Discard", discardResponse);
    }
    gtk_info_bar_set_message_type(bar,
                                  message.journalProblem.empty() ? GTK_MESSAGE_WARNING : GTK_MESSAGE_ERROR);
    gtk_widget_show_all(entry.bar);
    diagnostic("printer-notice", "[" + message.printer + "] " + said + " (" +
                                     std::to_string(message.waiting) + " waiting, " +
                                     std::to_string(entry.ticketIds.size()) + " to decide)");
}

void PrinterNotice::answer(const std::string& printer, BridgeProtocol::JournalAction::Kind kind) {
    const auto found = m_entries.find(printer);
    if (found == m_entries.end() || found->second.ticketIds.empty())
        return;
    // One answer per list: a second click before the journal's next report
    // would print the same tickets twice, and so cook the food twice.
    BridgeProtocol::JournalAction action{kind, std::move(found->second.ticketIds)};
    found->second.ticketIds.clear();
    gtk_widget_set_sensitive(gtk_info_bar_get_action_area(GTK_INFO_BAR(found->second.bar)), FALSE);
    m_sendAction(action);
}

void PrinterNotice::clear() {
    while (!m_entries.empty()) {
        // A copy: remove() erases the entry that holds the name.
        const std::string printer = m_entries.begin()->first;
        remove(printer);
    }
}

void PrinterNotice::remove(const std::string& printer) {
    const auto found = m_entries.find(printer);
    if (found == m_entries.end())
        return;
    gtk_widget_destroy(found->second.bar);
    m_entries.erase(found);
    diagnostic("printer-notice", "[" + printer + "] gone");
    revealIfAny();
}

void PrinterNotice::revealIfAny() {
    gtk_revealer_set_reveal_child(GTK_REVEALER(m_revealer), !m_entries.empty());
}

} // namespace kovra
