/*
 * Shows dialogs by starting a helper process and blocking until it ends. Both methods let the
 * unattended settings answer first and spawn nothing in that case. A message box comes back as an
 * exit code alone; a file choice needs the exit code and the path from the helper's output.
 */
#include "platform/dialogs/HelperProcessDialogs.h"

#include "platform/dialogs/DialogAutomation.h"
#include "platform/dialogs/DialogHelperProtocol.h"
#include "platform/processes/ChildProcess.h"

namespace kovra {

MessageBoxAnswer HelperProcessDialogs::show(std::string_view caption, std::string_view text,
                                            MessageBoxButtons buttons) {
    // Announced before either way of answering, so unattended boxes are reported too.
    DialogAutomation::announceMessageBox(caption, text);
    if (auto answer = DialogAutomation::unattendedAnswer(buttons))
        return *answer;

    auto helper = ChildProcess::spawn(
        m_helperProgram, DialogHelperProtocol::messageBoxArguments(m_helperProgram, caption, text, buttons));
    // Without a helper nobody can answer; the affirmative answer of an OK box
    // and the cautious answer of a question keep the caller on its safe path.
    if (!helper)
        return buttons == MessageBoxButtons::Ok ? MessageBoxAnswer::Ok : MessageBoxAnswer::No;
    return DialogHelperProtocol::answerFromExitCode(helper->wait(), buttons);
}

std::optional<std::string> HelperProcessDialogs::chooseExistingFile(const FileFilter& filter) {
    if (DialogAutomation::isUnattended())
        return DialogAutomation::unattendedOpenFile(filter);

    SpawnOptions options;
    options.captureOutput = true;
    auto helper = ChildProcess::spawn(
        m_helperProgram, DialogHelperProtocol::openFileArguments(m_helperProgram, filter), options);
    if (!helper)
        return std::nullopt;
    // Output is read before waiting, because a helper blocked on a full pipe could not exit.
    std::string path = helper->readOutput();
    if (helper->wait() != DialogHelperProtocol::chosenExitCode || path.empty())
        return std::nullopt;
    return path;
}

} // namespace kovra
