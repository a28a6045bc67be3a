#include "till/virtual-printer/DurableFile.h"

#include "platform/system/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra::vprinter {

namespace {

// Bounds the search for an unused temporary name.
constexpr int maxNameAttempts = 100;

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

std::string randomTemporaryName() {
    unsigned long long bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
        bits ^=
            static_cast<unsigned long long>(getpid()) << 32 ^ static_cast<unsigned long long>(time(nullptr));
    char name[40];
    std::snprintf(name, sizeof name, ".incoming-%016llx", bits);
    return name;
}

// A new file that did not exist before, never reached through a link.
UniqueFd createExclusive(int directory, std::string& name) {
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        name = randomTemporaryName();
        // Tickets are for people to look at: readable by all, written by us.
        UniqueFd file(
            ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (file.valid() || errno != EEXIST)
            return file;
    }
    return UniqueFd();
}

} // namespace

std::string writeSyncedTemporary(int directory, std::string_view contents, std::string& error) {
    std::string name;
    UniqueFd file = createExclusive(directory, name);
    if (!file.valid()) {
        error = std::string("cannot create a file: ") + std::strerror(errno);
        return {};
    }
    // The umask may have taken bits away from the mode asked for.
    const bool written =
        fchmod(file.get(), 0644) == 0 && writeAll(file.get(), contents) && fsync(file.get()) == 0;
    if (!written) {
        error = "cannot write " + name + ": " + std::strerror(errno);
        ::unlinkat(directory, name.c_str(), 0);
        return {};
    }
    return name;
}

bool replaceWith(int directory, const std::string& temporaryName, const std::string& name,
                 std::string& error) {
    if (::renameat(directory, temporaryName.c_str(), directory, name.c_str()) == 0)
        return true;
    error = "cannot rename to " + name + ": " + std::strerror(errno);
    ::unlinkat(directory, temporaryName.c_str(), 0);
    return false;
}

bool renameWithoutReplacing(int directory, const std::string& temporaryName, const std::string& name) {
    if (renameat2(directory, temporaryName.c_str(), directory, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without RENAME_NOREPLACE still refuse to link over a name.
    if (::linkat(directory, temporaryName.c_str(), directory, name.c_str(), 0) != 0)
        return false;
    ::unlinkat(directory, temporaryName.c_str(), 0);
    return true;
}

void syncDirectory(int directory) {
    fsync(directory);
}

} // namespace kovra::vprinter
