/*
 * Forwards each dialog to the wrapped implementation while the DeviceLock is released.
 */
#include "till/bridge/DialogsOutsideDeviceLock.h"

#include "till/printer/DeviceLock.h"

namespace kovra {

MessageBoxAnswer DialogsOutsideDeviceLock::show(std::string_view caption, std::string_view text,
                                                MessageBoxButtons buttons) {
    // Must be a named local: an unnamed temporary would end before the dialog opens.
    const DeviceLock::Released released;
    return m_messageBox.show(caption, text, buttons);
}

std::optional<std::string> DialogsOutsideDeviceLock::chooseExistingFile(const FileFilter& filter) {
    const DeviceLock::Released released;
    return m_fileChooser.chooseExistingFile(filter);
}

} // namespace kovra
