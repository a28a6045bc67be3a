/*
 * Turns a printer health message into the bilingual lines that the notice shows, and decides
 * whether there is a notice at all. PrinterNotice::update asks wantsNotice first; only then does
 * fill fetch the condition, journal, waiting and ticket lines. Printer reasons pass through a
 * keyword table into one shared sentence pattern, so equal conditions give equal text and can be
 * merged by comparing strings. Nothing here keeps state between calls.
 */
#include "till/shell/PrinterNoticeText.h"

#include <algorithm>
#include <array>
#include <glib.h>

namespace kovra::PrinterNoticeText {

namespace {

struct ReasonWords {
    std::string_view keyword;
    std::string_view chinese;
    std::string_view english; // follows "Printer NAME "
};

// IPP printer-state-reasons keywords as the cashier should read them. A
// keyword not listed here is some fault of the printer's.
constexpr std::array reasonTable{
    ReasonWords{"media-empty", "缺纸", "is out of paper"},
    ReasonWords{"media-needed", "缺纸", "is out of paper"},
    ReasonWords{"media-low", "纸将用完", "is running low on paper"},
    ReasonWords{"media-jam", "卡纸", "has a paper jam"},
    ReasonWords{"cover-open", "机盖打开", "has its cover open"},
    ReasonWords{"door-open", "机盖打开", "has its cover open"},
    ReasonWords{"offline-report", "离线", "is offline"},
    ReasonWords{"offline", "离线", "is offline"},
    ReasonWords{"shutdown", "离线", "is offline"},
    ReasonWords{"paused", "已暂停", "is paused"},
};
// Used without a lookup, so the keyword stays empty.
constexpr ReasonWords faultWords{"", "出错", "has an error"};
constexpr ReasonWords offline{"", "离线", "is offline"};

// The printer's name goes in twice, once for each language: "P" with the media-jam row gives "打印机
// P 卡纸 — Printer P has a paper jam".
std::string sentence(std::string_view printer, const ReasonWords& words) {
    std::string text = "打印机 ";
    text.append(printer).append(" ").append(words.chinese).append(" — Printer ");
    text.append(printer).append(" ").append(words.english);
    return text;
}

// Returns null when no row matches exactly. The pointer leads into the constant table, so it stays
// valid.
const ReasonWords* findReason(std::string_view keyword) {
    const auto found = std::find_if(reasonTable.begin(), reasonTable.end(),
                                    [keyword](const ReasonWords& row) { return row.keyword == keyword; });
    return found == reasonTable.end() ? nullptr : &*found;
}

// Strips one suffix at most: "media-low-warning" becomes "media-low". The result is a view into
// the caller's text and must not outlive it.
std::string_view withoutSeverity(std::string_view keyword) {
    for (const std::string_view suffix : {"-error", "-warning", "-report"}) {
        if (keyword.ends_with(suffix))
            return keyword.substr(0, keyword.size() - suffix.size());
    }
    return keyword;
}

// A journal line may be long or hold control characters; the notice shows
// one short line of it.
std::string shortLine(const std::string& text) {
    constexpr glong shownCharacters = 40;
    // Cutting by characters needs valid UTF-8, since g_utf8_next_char trusts the lead byte;
    // invalid bytes are replaced first.
    g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string line;
    glong count = 0;
    for (const gchar* p = valid; *p && count < shownCharacters; p = g_utf8_next_char(p), ++count) {
        const gunichar c = g_utf8_get_char(p);
        // A control character becomes a space and still counts towards the limit, so a line break
        // cannot make the label taller.
        if (g_unichar_iscntrl(c)) {
            line += ' ';
            continue;
        }
        line.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    // Counts the whole text, so exactly 40 characters stay unmarked, while 41 show 40 and the
    // ellipsis.
    if (g_utf8_strlen(valid, -1) > shownCharacters)
        line += "…";
    return line;
}

struct Age {
    std::string count;
    std::string chineseUnit;
    std::string englishUnit;
};

// Whole units, rounded down: 59 gives "59 s", 3599 gives "59 min" and 7199 gives "1 h". A negative
// age counts as 0.
Age ageIn(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    if (seconds < 60)
        return {std::to_string(seconds), "秒", "s"};
    if (seconds < 3600)
        return {std::to_string(seconds / 60), "分钟", "min"};
    return {std::to_string(seconds / 3600), "小时", "h"};
}

} // namespace

std::string reasonWords(std::string_view keyword, std::string_view printer) {
    if (keyword.empty() || keyword == "none")
        return {};
    const ReasonWords* words = findReason(keyword);
    // The full keyword is tried first, so a row that itself ends in a suffix, such as
    // "offline-report", can match as it stands.
    if (!words)
        words = findReason(withoutSeverity(keyword));
    return sentence(printer, words ? *words : faultWords);
}

std::string offlineWords(std::string_view printer) {
    return sentence(printer, offline);
}

std::vector<std::string> conditionLines(const BridgeProtocol::PrinterHealthMessage& message) {
    std::vector<std::string> lines;
    auto addOnce = [&lines](std::string line) {
        // Different keywords can share a sentence: "media-empty" and "media-needed" yield one
        // line, as do an offline printer and its "offline" reason.
        if (!line.empty() && std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.push_back(std::move(line));
    };
    if (!message.online)
        addOnce(offlineWords(message.printer));
    for (const std::string& reason : message.reasons)
        addOnce(reasonWords(reason, message.printer));
    // Reached when, for example, only tickets wait for a decision. The result is therefore never
    // empty, and fill relies on that when it joins further text with "; ".
    if (lines.empty())
        lines.push_back(sentence(message.printer, {"", "已就绪", "is ready"}));
    return lines;
}

std::string journalProblemWords() {
    return "打印日志无法写入 — the print journal cannot be written: printing goes on without it";
}

std::string waitingWords(std::int64_t waiting) {
    const std::string count = std::to_string(waiting);
    return count + " 张单据等待打印 — " + count + (waiting == 1 ? " ticket waits" : " tickets wait") +
           " to be printed";
}

std::string ticketWords(const BridgeProtocol::PrinterHealthMessage::Ticket& ticket) {
    // A ticket in the "sending" state may already be on paper, so the cashier is told it is
    // unconfirmed; every other state reads as not printed.
    const bool unconfirmed = ticket.state == "sending";
    const auto [count, chineseUnit, englishUnit] = ageIn(ticket.ageSeconds);
    return "#" + std::to_string(ticket.id) + " 「" + shortLine(ticket.firstLine) + "」 " +
           (unconfirmed ? "未确认打印，" : "未打印，") + count + " " + chineseUnit + "前 — " +
           (unconfirmed ? "not confirmed as printed, " : "not printed, ") + count + " " + englishUnit +
           " ago";
}

std::string moreTicketsWords(std::size_t count) {
    const std::string number = std::to_string(count);
    return "另有 " + number + " 张 — and " + number + (count == 1 ? " more ticket" : " more tickets");
}

// Cancelled outweighs every problem. The waiting count alone raises no notice: with no reason,
// ticket or journal problem, an online printer's entry is removed even while tickets queue.
bool wantsNotice(const BridgeProtocol::PrinterHealthMessage& message) {
    if (message.cancelled)
        return false;
    const bool hasReason = std::any_of(message.reasons.begin(), message.reasons.end(),
                                       [](const std::string& reason) { return reason != "none"; });
    return hasReason || !message.online || !message.tickets.empty() || !message.journalProblem.empty();
}

} // namespace kovra::PrinterNoticeText
