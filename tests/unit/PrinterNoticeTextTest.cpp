/*
 * Pins the exact texts a cashier reads about a printer and the rule that decides whether a notice
 * is shown at all. The tests are tables of inputs and expected results, and every expected text
 * holds the Chinese words first and the English after a dash, so a change to either half fails
 * here. Single reason keywords are worded first, then a whole health message is turned into
 * condition lines, then tickets, counts and the journal are worded. The last test takes complete
 * messages and asks only for yes or no.
 */
#include "till/shell/PrinterNoticeText.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using Message = BridgeProtocol::PrinterHealthMessage;

// Every keyword the printers report, in the words the cashier reads; the
// severity suffixes of the spooler's keywords change nothing.
TEST(PrinterNoticeText, ReasonKeywordsInPlainWords) {
    // The rows have three kinds of outcome: a keyword with words of its own, an unknown keyword
    // that falls back to "has an error", and "none" or an empty keyword, which gives empty text.
    // "media-low-report" reads like "media-low" once its suffix is gone, while "toner-empty-error"
    // is still unknown without "-error" and lands in the fallback.
    const struct {
        const char* keyword;
        const char* words;
    } cases[] = {
        {"media-empty", "打印机 10.0.0.23:9100 缺纸 — Printer 10.0.0.23:9100 is out of paper"},
        {"media-empty-error", "打印机 10.0.0.23:9100 缺纸 — Printer 10.0.0.23:9100 is out of paper"},
        {"media-needed", "打印机 10.0.0.23:9100 缺纸 — Printer 10.0.0.23:9100 is out of paper"},
        {"media-low", "打印机 10.0.0.23:9100 纸将用完 — Printer 10.0.0.23:9100 is running low on paper"},
        {"media-low-report",
         "打印机 10.0.0.23:9100 纸将用完 — Printer 10.0.0.23:9100 is running low on paper"},
        {"cover-open", "打印机 10.0.0.23:9100 机盖打开 — Printer 10.0.0.23:9100 has its cover open"},
        {"door-open-warning", "打印机 10.0.0.23:9100 机盖打开 — Printer 10.0.0.23:9100 has its cover open"},
        {"media-jam-error", "打印机 10.0.0.23:9100 卡纸 — Printer 10.0.0.23:9100 has a paper jam"},
        {"offline-report", "打印机 10.0.0.23:9100 离线 — Printer 10.0.0.23:9100 is offline"},
        {"offline", "打印机 10.0.0.23:9100 离线 — Printer 10.0.0.23:9100 is offline"},
        {"other", "打印机 10.0.0.23:9100 出错 — Printer 10.0.0.23:9100 has an error"},
        {"toner-empty-error", "打印机 10.0.0.23:9100 出错 — Printer 10.0.0.23:9100 has an error"},
        {"none", ""},
        {"", ""},
    };
    for (const auto& row : cases)
        EXPECT_EQ(PrinterNoticeText::reasonWords(row.keyword, "10.0.0.23:9100"), row.words) << row.keyword;
}

TEST(PrinterNoticeText, ConditionLinesNameEachProblemOnce) {
    // With no reasons the online flag alone picks the line, ready or offline. In the last row
    // three reasons give two lines, because "media-empty" and "media-needed" have the same words.
    // The vectors are compared whole, so the order of the lines counts too.
    const struct {
        bool online;
        std::vector<std::string> reasons;
        std::vector<std::string> lines;
    } cases[] = {
        {true, {}, {"打印机 KovraPOS58 已就绪 — Printer KovraPOS58 is ready"}},
        {false, {}, {"打印机 KovraPOS58 离线 — Printer KovraPOS58 is offline"}},
        // Offline said once, whether from the flag or the keyword.
        {false, {"offline-report"}, {"打印机 KovraPOS58 离线 — Printer KovraPOS58 is offline"}},
        {true,
         {"media-empty", "media-needed", "cover-open"},
         {"打印机 KovraPOS58 缺纸 — Printer KovraPOS58 is out of paper",
          "打印机 KovraPOS58 机盖打开 — Printer KovraPOS58 has its cover open"}},
    };
    for (const auto& row : cases) {
        Message message;
        message.printer = "KovraPOS58";
        message.online = row.online;
        message.reasons = row.reasons;
        EXPECT_EQ(PrinterNoticeText::conditionLines(message), row.lines);
    }
}

TEST(PrinterNoticeText, TicketsWaitingAndJournal) {
    // Age is given in seconds and worded in the largest fitting unit, rounded down: 59 stays
    // seconds, 300 becomes 5 min, and 7300 becomes 2 h since 7300 / 3600 is a little over 2.
    // "held" reads as not printed, while "sending" reads only as not confirmed, because paper may
    // have come out.
    const struct {
        Message::Ticket ticket;
        std::string words;
    } cases[] = {
        {{41, "held", "红烧肉 ×2", 59}, "#41 「红烧肉 ×2」 未打印，59 秒前 — not printed, 59 s ago"},
        {{42, "sending", "桌 7", 300},
         "#42 「桌 7」 未确认打印，5 分钟前 — not confirmed as printed, 5 min ago"},
        {{43, "held", "x", 7300}, "#43 「x」 未打印，2 小时前 — not printed, 2 h ago"},
        // A clock that went back is no negative age.
        {{44, "held", "x", -5}, "#44 「x」 未打印，0 秒前 — not printed, 0 s ago"},
        // Control characters are blanked and a long line is cut short.
        {{45, "held", "a\tb\x1b[2Jc", 1}, "#45 「a b [2Jc」 未打印，1 秒前 — not printed, 1 s ago"},
        {{46, "held", std::string(41, 'x'), 1},
         "#46 「" + std::string(40, 'x') + "…」 未打印，1 秒前 — not printed, 1 s ago"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(PrinterNoticeText::ticketWords(row.ticket), row.words) << row.ticket.id;

    // The count changes only the English half between singular and plural; the Chinese words stay
    // the same for 1 and 12.
    EXPECT_EQ(PrinterNoticeText::moreTicketsWords(1), "另有 1 张 — and 1 more ticket");
    EXPECT_EQ(PrinterNoticeText::moreTicketsWords(12), "另有 12 张 — and 12 more tickets");
    EXPECT_EQ(PrinterNoticeText::waitingWords(1), "1 张单据等待打印 — 1 ticket waits to be printed");
    EXPECT_EQ(PrinterNoticeText::waitingWords(3), "3 张单据等待打印 — 3 tickets wait to be printed");
    EXPECT_EQ(PrinterNoticeText::journalProblemWords(),
              "打印日志无法写入 — the print journal cannot be written: printing goes on without it");
}

// The notice stays only while there is something for the cashier; a page
// that cancelled its event tells the cashier itself.
TEST(PrinterNoticeText, WhenANoticeIsWanted) {
    // Any one of offline, a real reason, a listed ticket or a journal problem is enough to want a
    // notice, and each has a row where it stands alone. The last row pairs an empty paper tray
    // with cancelled to show that cancelled outweighs them.
    const struct {
        bool online;
        std::vector<std::string> reasons;
        std::int64_t waiting;
        std::vector<Message::Ticket> tickets;
        std::string journalProblem;
        bool cancelled;
        bool wanted;
    } cases[] = {
        {true, {}, 0, {}, "", false, false},
        {true, {"none"}, 0, {}, "", false, false},
        // Tickets that merely wait will print: nothing to decide.
        {true, {}, 4, {}, "", false, false},
        {false, {}, 0, {}, "", false, true},
        {true, {"media-low"}, 0, {}, "", false, true},
        {true, {}, 0, {{1, "held", "x", 1}}, "", false, true},
        {true, {}, 0, {}, "read-only", false, true},
        {true, {"media-empty"}, 0, {}, "", true, false},
    };
    for (const auto& row : cases) {
        Message message;
        message.printer = "p";
        message.online = row.online;
        message.reasons = row.reasons;
        message.waiting = row.waiting;
        message.tickets = row.tickets;
        message.journalProblem = row.journalProblem;
        message.cancelled = row.cancelled;
        // The rows carry no label, so a failure prints the whole message as JSON to tell which one
        // it was.
        EXPECT_EQ(PrinterNoticeText::wantsNotice(message), row.wanted)
            << BridgeProtocol::printerHealthJson(message);
    }
}

} // namespace
} // namespace kovra
