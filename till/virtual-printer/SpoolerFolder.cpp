/*
 * Opens a folder and returns its descriptor only when its type, permission bits and owner all
 * pass. The mode and owner are read with fstat from the open descriptor, not from the path, so
 * they describe the very folder the caller goes on to use even if the path is renamed meanwhile.
 * Each refusal fills in the error text and closes the descriptor.
 */
#include "till/virtual-printer/SpoolerFolder.h"

#include "till/virtual-printer/SpoolerUser.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra::vprinter {

namespace {

// Root writes nothing here: it hands the job to the spooler user first.
std::optional<uid_t> ticketWriter() {
    if (geteuid() != 0)
        return geteuid();
    const auto spooler = findSpoolerUser();
    return spooler ? std::optional(spooler->uid) : std::nullopt;
}

} // namespace

UniqueFd openSpoolerFolder(const std::string& path, std::string& error) {
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        // With O_NOFOLLOW and O_DIRECTORY together, a link as the last part can fail with either
        // code, so both get the same message.
        error = errno == ELOOP || errno == ENOTDIR ? "refusing " + path + ": not a folder (a link?)"
                                                   : "cannot open " + path + ": " + std::strerror(errno);
        return UniqueFd();
    }
    struct stat info {};
    if (fstat(folder.get(), &info) != 0) {
        error = "cannot look at " + path + ": " + std::strerror(errno);
        return UniqueFd();
    }
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        error = "refusing " + path + ": others may write there (make it 0755 or stricter)";
        return UniqueFd();
    }
    // An empty optional is unequal to every uid, so when root finds no spooler account the folder
    // is refused too.
    if (info.st_uid != ticketWriter()) {
        error = "refusing " + path + ": it belongs to user " + std::to_string(info.st_uid) +
                ", not to the user who writes the tickets (" +
                (geteuid() == 0 ? spoolerUserName : "this user") + ")";
        return UniqueFd();
    }
    return folder;
}

} // namespace kovra::vprinter
