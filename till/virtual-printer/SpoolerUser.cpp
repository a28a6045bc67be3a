/*
 * Looks up the account named by spoolerUserName and moves a root process over to it. The switch
 * sets the real, effective and saved ids together, then checks that it took hold and cannot be
 * undone.
 */
#include "till/virtual-printer/SpoolerUser.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace kovra::vprinter {

std::optional<SpoolerUser> findSpoolerUser() {
    // getpwnam returns storage that a later lookup may overwrite, so the ids are copied out at
    // once.
    const passwd* account = getpwnam(spoolerUserName);
    if (!account)
        return std::nullopt;
    return SpoolerUser{account->pw_uid, account->pw_gid};
}

bool dropToSpoolerUser(std::string& error) {
    // A real uid of 0 counts as root even when the effective one differs, because such a process
    // could switch back.
    if (geteuid() != 0 && getuid() != 0)
        return true;
    const auto user = findSpoolerUser();
    if (!user) {
        error = std::string("there is no user ") + spoolerUserName + " to run as instead of root";
        return false;
    }
    // Groups first and the user last: once the user changes, the rest may
    // no longer be changed.
    if (setgroups(1, &user->gid) != 0 || setresgid(user->gid, user->gid, user->gid) != 0 ||
        setresuid(user->uid, user->uid, user->uid) != 0) {
        error = std::string("cannot become the user ") + spoolerUserName + ": " + std::strerror(errno);
        return false;
    }
    // Here setuid(0) has to fail: if it succeeds, root could still be regained and the drop is
    // reported as failed.
    if (setuid(0) == 0 || geteuid() != user->uid || getegid() != user->gid) {
        error = std::string("still privileged after becoming the user ") + spoolerUserName;
        return false;
    }
    return true;
}

} // namespace kovra::vprinter
