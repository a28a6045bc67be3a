#pragma once

#include "till/bridge/BridgeProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The printer notice's words, in Chinese and English like the till's other
// messages: what the cashier reads about one printer.
namespace PrinterNoticeText {

// One printer's condition, a line per distinct problem, e.g.
// "打印机 10.0.0.23:9100 缺纸 — Printer 10.0.0.23:9100 is out of paper";
// "… 已就绪 — … is ready" when it has none.
std::vector<std::string> conditionLines(const BridgeProtocol::PrinterHealthMessage& message);
// The words for one printer-state-reasons keyword, with or without its
// "-error", "-warning" or "-report" suffix; "" for one that is no problem.
std::string reasonWords(std::string_view keyword, std::string_view printer);
std::string offlineWords(std::string_view printer);
std::string journalProblemWords();
std::string waitingWords(std::int64_t waiting);
// "#12 「红烧肉 ×2」 未打印，5 分钟前 — not printed, 5 min ago"
std::string ticketWords(const BridgeProtocol::PrinterHealthMessage::Ticket& ticket);
// The tickets not named one by one.
std::string moreTicketsWords(std::size_t count);

// Whether the message asks for a notice at all: the page did not take it
// over, and the printer has a problem, tickets to decide on, or a journal
// that cannot be written.
bool wantsNotice(const BridgeProtocol::PrinterHealthMessage& message);

} // namespace PrinterNoticeText

} // namespace kovra
