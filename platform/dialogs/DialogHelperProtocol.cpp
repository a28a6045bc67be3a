/*
 * Carries a dialog request to a helper process as command-line options and its button back as an
 * exit code. The asking side builds the arguments, the helper's side parses them and turns its
 * answer into a code, and the asking side decodes that code with the same buttons it sent. Option
 * names and button words are spelled out in both the builders and parse, so a change to one needs
 * the other.
 */
#include "platform/dialogs/DialogHelperProtocol.h"

namespace kovra {

namespace {

std::string option(std::string_view name, std::string_view value) {
    std::string text = "--";
    text.append(name).append("=").append(value);
    return text;
}

// The first match wins. The prefix ends in "=", so a value may hold further equals signs:
// "--text=a=b" yields "a=b". An option present but empty yields an empty string, not nullopt.
std::optional<std::string> optionValue(const std::vector<std::string>& arguments, std::string_view name) {
    const std::string prefix = "--" + std::string(name) + "=";
    for (const std::string& argument : arguments) {
        if (argument.starts_with(prefix))
            return argument.substr(prefix.size());
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> DialogHelperProtocol::messageBoxArguments(const std::string& program,
                                                                   std::string_view caption,
                                                                   std::string_view text,
                                                                   MessageBoxButtons buttons) {
    return {program, option("type", messageBoxRole), option("caption", caption), option("text", text),
            option("buttons", buttons == MessageBoxButtons::YesNo ? "yesno" : "ok")};
}

std::vector<std::string> DialogHelperProtocol::openFileArguments(const std::string& program,
                                                                 const FileFilter& filter) {
    return {program, option("type", openFileRole), option("filter-name", filter.name),
            option("filter-pattern", filter.pattern)};
}

MessageBoxAnswer DialogHelperProtocol::answerFromExitCode(int exitCode, MessageBoxButtons buttons) {
    if (buttons == MessageBoxButtons::Ok)
        return MessageBoxAnswer::Ok;
    // Every code but 0 reads as No, so a helper that ends abnormally with another code never
    // confirms a question.
    return exitCode == affirmativeExitCode ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
}

int DialogHelperProtocol::exitCodeFromAnswer(MessageBoxAnswer answer) {
    // Ok and Yes share code 0; the asker's buttons tell them apart.
    return answer == MessageBoxAnswer::No ? negativeExitCode : affirmativeExitCode;
}

std::optional<DialogHelperRequest> DialogHelperProtocol::parse(const std::vector<std::string>& arguments) {
    const auto role = optionValue(arguments, "type");
    DialogHelperRequest request;
    // An absent option compares unequal to any role, so a command line without a type ends at the
    // final nullopt.
    if (role == messageBoxRole) {
        request.kind = DialogHelperRequest::Kind::MessageBox;
        request.caption = optionValue(arguments, "caption").value_or("");
        request.text = optionValue(arguments, "text").value_or("");
        request.buttons =
            optionValue(arguments, "buttons") == "yesno" ? MessageBoxButtons::YesNo : MessageBoxButtons::Ok;
        return request;
    }
    if (role == openFileRole) {
        request.kind = DialogHelperRequest::Kind::OpenFile;
        request.filter.name = optionValue(arguments, "filter-name").value_or("");
        request.filter.pattern = optionValue(arguments, "filter-pattern").value_or("*");
        return request;
    }
    return std::nullopt;
}

} // namespace kovra
