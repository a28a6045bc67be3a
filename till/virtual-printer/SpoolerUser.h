#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace kovra::vprinter {

// The unprivileged account that CUPS runs backends as ("lp").
inline constexpr const char* spoolerUserName = "lp";

struct SpoolerUser {
    uid_t uid;
    gid_t gid;
};

// Empty when the system has no such account.
std::optional<SpoolerUser> findSpoolerUser();

// When running as root, becomes the spooler user for good (groups, group and
// user, real and saved); does nothing otherwise. False with `error` set when
// any step fails: the caller must not go on as root then.
bool dropToSpoolerUser(std::string& error);

} // namespace kovra::vprinter
