#pragma once

#include "platform/system/UniqueFd.h"

#include <string>

namespace kovra::vprinter {

// Opens the spooler backend's ticket folder once, for every later step to
// work relative to it. The backend may run as root, so the folder must be a
// real folder (the path's last part no link), owned by the user who writes
// the tickets (the spooler user when the backend runs as root or as that
// user, else whoever runs it) and writable by its owner alone: nobody else
// can then swap links or files into it. Invalid (with `error` set) when the
// folder is refused.
UniqueFd openSpoolerFolder(const std::string& path, std::string& error);

} // namespace kovra::vprinter
