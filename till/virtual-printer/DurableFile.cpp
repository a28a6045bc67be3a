#include "till/virtual-printer/DurableFile.h"

#include "till/virtual-printer/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kovra::vprinter {

namespace {

bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::string writeSyncedTemporary(const std::string& directory, std::string_view contents,
                                 std::string& error) {
    std::string pattern = directory + "/.incoming-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    UniqueFd file(mkostemp(path.data(), O_CLOEXEC));
    if (!file.valid()) {
        error = "cannot create a file in " + directory + ": " + std::strerror(errno);
        return {};
    }
    // Tickets are for people to look at; mkostemp makes them private.
    const bool written =
        fchmod(file.get(), 0644) == 0 && writeAll(file.get(), contents) && fsync(file.get()) == 0;
    if (!written) {
        error = std::string("cannot write ") + path.data() + ": " + std::strerror(errno);
        ::unlink(path.data());
        return {};
    }
    return path.data();
}

bool replaceWith(const std::string& temporaryPath, const std::string& path, std::string& error) {
    if (std::rename(temporaryPath.c_str(), path.c_str()) == 0)
        return true;
    error = "cannot rename to " + path + ": " + std::strerror(errno);
    ::unlink(temporaryPath.c_str());
    return false;
}

void syncDirectory(const std::string& directory) {
    UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        fsync(folder.get());
}

} // namespace kovra::vprinter
