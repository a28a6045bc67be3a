#include "platform/dialogs/DialogAutomation.h"

#include "platform/system/Diagnostics.h"

#include <cstdlib>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>

namespace kovra {

namespace {

std::string configuredAnswer() {
    const char* value = std::getenv("KOVRA_DIALOG_ANSWER");
    return value ? std::string(value) : std::string();
}

} // namespace

bool DialogAutomation::isUnattended() {
    const std::string answer = configuredAnswer();
    return answer == "yes" || answer == "no" || answer == "ok";
}

void DialogAutomation::announceMessageBox(std::string_view caption, std::string_view text) {
    std::string line = "[";
    line.append(caption).append("] ").append(text);
    // The user is told; the journal need not shout it again.
    diagnostic(DiagnosticLevel::Info, "message-box", line);
}

std::optional<MessageBoxAnswer> DialogAutomation::unattendedAnswer(MessageBoxButtons buttons) {
    const std::string answer = configuredAnswer();
    if (answer != "yes" && answer != "no" && answer != "ok")
        return std::nullopt;
    if (buttons == MessageBoxButtons::Ok)
        return MessageBoxAnswer::Ok; // the only button there is
    // A question has no OK button, so "ok" counts as Yes here.
    return answer == "no" ? MessageBoxAnswer::No : MessageBoxAnswer::Yes;
}

bool DialogAutomation::matchesFilter(std::string_view path, const FileFilter& filter) {
    // Without a slash, npos + 1 wraps to 0 and the whole text is the name; "/a/B.MP3" gives
    // "B.MP3", which matches "*.mp3".
    const std::string name(path.substr(path.find_last_of('/') + 1));
    return fnmatch(filter.pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

std::optional<std::string> DialogAutomation::unattendedOpenFile(const FileFilter& filter) {
    const char* file = std::getenv("KOVRA_DIALOG_FILE");
    if (!file || file[0] != '/')
        return std::nullopt;
    struct stat info {};
    if (stat(file, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (!matchesFilter(file, filter))
        return std::nullopt;
    return std::string(file);
}

} // namespace kovra
