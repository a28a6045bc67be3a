#pragma once

#include "platform/system/UniqueFd.h"

#include <string>

namespace kovra {

// One instance of a program per user session, under a name. The lock is an
// flock on a file in the user's runtime directory, so the system releases it
// when the holder dies, however it dies.
class SingleInstanceLock {
public:
    enum class Outcome {
        First,          // this process holds the name now
        AlreadyRunning, // another process of this user holds it
        Unavailable,    // no lock could be made; the caller goes on as the first
    };

    explicit SingleInstanceLock(std::string name) : m_name(std::move(name)) {}
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the name for the rest of this process's life when it is free.
    Outcome acquire();

private:
    std::string lockPath() const;

    std::string m_name;
    UniqueFd m_fd;
};

} // namespace kovra
