/*
 * Reads a folder's names by opening "." relative to the caller's descriptor, which gives the
 * listing a read position of its own.
 */
#include "till/virtual-printer/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace kovra::vprinter {

std::vector<std::string> namesIn(int directory) {
    std::vector<std::string> names;
    const int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(fdopendir(listing), closedir);
    // fdopendir takes over the descriptor only when it succeeds, so after a failure it must be
    // closed here.
    if (!folder) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

} // namespace kovra::vprinter
