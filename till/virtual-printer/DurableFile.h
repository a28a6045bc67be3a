#pragma once

#include <string>
#include <string_view>

namespace kovra::vprinter {

// Files of one folder, always named relative to that folder's descriptor:
// once the folder is open, nobody can swap a link into its path and send our
// writes elsewhere.

// Writes `contents` to a new hidden file in the folder `directory` and syncs
// it to disk. Answers its name in the folder, or empty (with the reason in
// `error`) when any step failed; nothing is left behind then.
std::string writeSyncedTemporary(int directory, std::string_view contents, std::string& error);

// Moves a finished temporary file to `name`, replacing what is there.
bool replaceWith(int directory, const std::string& temporaryName, const std::string& name,
                 std::string& error);

// Gives the temporary file the name `name` unless that name is taken (errno
// EEXIST then); false with errno set otherwise.
bool renameWithoutReplacing(int directory, const std::string& temporaryName, const std::string& name);

// Syncs a folder, so that the names just created in it survive a power cut.
void syncDirectory(int directory);

} // namespace kovra::vprinter
