#include "platform/system/SingleInstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kovra {

std::string SingleInstanceLock::lockPath() const {
    // The runtime directory belongs to the user's session; without one, a
    // private directory per user in /tmp keys the lock by user all the same.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return std::string(runtime) + "/kovra-" + m_name + ".lock";
    const std::string directory = "/tmp/kovra-" + std::to_string(getuid());
    mkdir(directory.c_str(), 0700);
    return directory + "/" + m_name + ".lock";
}

SingleInstanceLock::Outcome SingleInstanceLock::acquire() {
    if (m_fd.valid())
        return Outcome::First;
    const std::string path = lockPath();
    UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return Outcome::Unavailable;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Outcome::AlreadyRunning : Outcome::Unavailable;
    m_fd = std::move(fd);
    return Outcome::First;
}

} // namespace kovra
