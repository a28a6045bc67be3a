/*
 * Runs one of four switches that inspect the till or decide on its tickets, and returns the
 * process's exit code. The working folder is entered before a tool starts. If that fails, the
 * journal switches end with 1, while the doctor is handed the reason and still runs.
 */
#include "till/shell/TillCommandLineTools.h"

#include "till/doctor/JournalCommands.h"
#include "till/doctor/TillDoctor.h"
#include "till/shell/WorkingFolder.h"

#include <cstdio>
#include <filesystem>
#include <glib.h>

namespace kovra {

namespace {

void fail(const std::string& message) {
    std::fprintf(stderr, "kovratill: %s\n", message.c_str());
}

// Enters the folder the UI process would enter, as it is: unlike the UI
// process the tools never create it or fill it. Why it cannot be entered, or
// empty.
std::string enterTillFolder(const ProcessCommandLine& commandLine, const InstallLayout& layout) {
    // With an error_code, current_path does not throw; on failure it gives an empty path, and a
    // relative --working-dir then stays relative.
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    const auto folder = WorkingFolder::choose(commandLine, layout, here, g_get_user_data_dir());
    // No value means the till works where it was started, so there is nothing to enter and no
    // problem to tell. An empty string is different: the switch was given without a folder, and
    // that is refused.
    if (!folder)
        return {};
    return folder->empty() ? "no working folder given" : WorkingFolder::enter(*folder);
}

// The ticket ids: plain arguments ("--journal-print 4 7") and the switch's
// own values ("--journal-print=4 --journal-print=7").
std::vector<std::string> ticketIds(const ProcessCommandLine& commandLine, const char* switchName) {
    // Switch values come first, then plain arguments; duplicates stay and no id is checked here.
    std::vector<std::string> ids;
    for (const std::string& value : commandLine.switchValues(switchName)) {
        if (!value.empty())
            ids.push_back(value);
    }
    for (const std::string& argument : commandLine.arguments()) {
        if (!argument.starts_with("--"))
            ids.push_back(argument);
    }
    return ids;
}

} // namespace

std::optional<int> runTillCommandLineTool(const ProcessCommandLine& commandLine, const InstallLayout& layout,
                                          const std::string& tillPage) {
    const bool doctor = commandLine.hasSwitch("doctor");
    const bool list = commandLine.hasSwitch("journal");
    const bool reprint = commandLine.hasSwitch("journal-print");
    const bool discard = commandLine.hasSwitch("journal-discard");
    if (!doctor && !list && !reprint && !discard)
        return std::nullopt;
    // Each bool adds 0 or 1, so --doctor with --journal gives 2 and is refused, while one switch
    // repeated still counts once.
    if (doctor + list + reprint + discard > 1) {
        fail("--doctor, --journal, --journal-print and --journal-discard go one at a time");
        return 1;
    }
    const std::string folderProblem = enterTillFolder(commandLine, layout);
    if (doctor) {
        return TillDoctor::run(
            {.tillPage = tillPage, .folderProblem = folderProblem, .json = commandLine.hasSwitch("json")});
    }
    if (!folderProblem.empty()) {
        fail(folderProblem);
        return 1;
    }
    if (list)
        return JournalCommands::list();
    if (reprint)
        return JournalCommands::reprint(ticketIds(commandLine, "journal-print"));
    return JournalCommands::discard(ticketIds(commandLine, "journal-discard"));
}

} // namespace kovra
