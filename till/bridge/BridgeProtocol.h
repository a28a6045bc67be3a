#pragma once

#include <cstdint>
#include <glib.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Everything the till's UI process and its web processes say to each other:
// the start-up data handed to the bridge module and the names and payloads of
// the user messages. Both sides use these declarations and nothing else.
namespace BridgeProtocol {

// Renderer -> UI: the focused node became editable (true) or not (false).
inline constexpr char focusedNodeChanged[] = "ClientRenderer.FocusedNodeChanged";
// UI -> renderer: print the queued kitchen tickets and start the retry worker.
inline constexpr char printTaskMessage[] = "printTaskMessage";
// Renderer -> UI: a console message of a page, for the console log.
inline constexpr char consoleMessage[] = "KovraTill.ConsoleMessage";
// Renderer -> UI: a printer's health changed (one string parameter, the JSON
// of a PrinterHealthMessage).
inline constexpr char printerHealth[] = "kovra.printerHealth";
// UI -> renderer: the cashier's answer to the printer notice, "(sax)": the
// action ("print" or "discard") and the ticket ids.
inline constexpr char journalAction[] = "kovra.journalAction";

struct StartupData {
    std::string helperProgram;               // the till, for its dialog roles
    std::string pageFolder;                  // the till page's folder: its files are the till's own
    std::vector<std::string> trustedOrigins; // http(s) origins that get the device functions
};

struct ConsoleEntry {
    std::string message;
    std::string source;
    unsigned line = 0;
};

// What the cashier's notice shows of one printer.
struct PrinterHealthMessage {
    struct Ticket {
        std::int64_t id = 0;
        std::string state; // "held" or "sending" (printed, never confirmed)
        std::string firstLine;
        std::int64_t ageSeconds = 0;
        bool operator==(const Ticket&) const = default;
    };
    std::string printer;
    bool online = true;
    std::vector<std::string> reasons; // IPP printer-state-reasons keywords
    std::int64_t waiting = 0;
    std::vector<Ticket> tickets;
    std::string journalProblem;
    // The page called preventDefault() on its event: it tells the cashier itself.
    bool cancelled = false;
    bool operator==(const PrinterHealthMessage&) const = default;
};

struct JournalAction {
    enum class Kind { Print, Discard };
    Kind kind = Kind::Print;
    std::vector<std::int64_t> ticketIds;
    bool operator==(const JournalAction&) const = default;
};

GVariant* packStartupData(const StartupData& data);
std::optional<StartupData> unpackStartupData(GVariant* variant);

GVariant* packFocusedNodeChanged(bool editable);
std::optional<bool> unpackFocusedNodeChanged(GVariant* parameters);

GVariant* packConsoleEntry(const ConsoleEntry& entry);
std::optional<ConsoleEntry> unpackConsoleEntry(GVariant* parameters);

std::string printerHealthJson(const PrinterHealthMessage& message);
// Null for anything but an object of the expected members and types.
std::optional<PrinterHealthMessage> parsePrinterHealthJson(std::string_view json);
GVariant* packPrinterHealth(const PrinterHealthMessage& message);
std::optional<PrinterHealthMessage> unpackPrinterHealth(GVariant* parameters);

GVariant* packJournalAction(const JournalAction& action);
std::optional<JournalAction> unpackJournalAction(GVariant* parameters);

} // namespace BridgeProtocol

} // namespace kovra
