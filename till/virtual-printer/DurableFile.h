#pragma once

#include <string>
#include <string_view>

namespace kovra::vprinter {

// Writes `contents` to a new hidden file in `directory` and syncs it to disk.
// Answers its path, or empty (with the reason in `error`) when any step
// failed; nothing is left behind then.
std::string writeSyncedTemporary(const std::string& directory, std::string_view contents, std::string& error);

// Moves a finished temporary file to `path`, replacing what is there.
bool replaceWith(const std::string& temporaryPath, const std::string& path, std::string& error);

// Syncs a folder, so that the names just created in it survive a power cut.
void syncDirectory(const std::string& directory);

} // namespace kovra::vprinter
