#pragma once

#include <glib.h>
#include <optional>
#include <string>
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

GVariant* packStartupData(const StartupData& data);
std::optional<StartupData> unpackStartupData(GVariant* variant);

GVariant* packFocusedNodeChanged(bool editable);
std::optional<bool> unpackFocusedNodeChanged(GVariant* parameters);

GVariant* packConsoleEntry(const ConsoleEntry& entry);
std::optional<ConsoleEntry> unpackConsoleEntry(GVariant* parameters);

} // namespace BridgeProtocol

} // namespace kovra
