#include "till/printer/DeviceLock.h"

namespace kovra {

namespace {

thread_local int t_levelsHeld = 0;

} // namespace

std::recursive_mutex& DeviceLock::mutex() {
    static std::recursive_mutex lock;
    return lock;
}

DeviceLock::Guard::Guard(std::recursive_mutex& mutex) : m_mutex(mutex) {
    m_mutex.lock();
    ++t_levelsHeld;
}

DeviceLock::Guard::~Guard() {
    --t_levelsHeld;
    m_mutex.unlock();
}

DeviceLock::Released::Released() : m_levels(t_levelsHeld) {
    for (int level = 0; level < m_levels; ++level)
        mutex().unlock();
    t_levelsHeld = 0;
}

DeviceLock::Released::~Released() {
    for (int level = 0; level < m_levels; ++level)
        mutex().lock();
    t_levelsHeld = m_levels;
}

int DeviceLock::levelsHeld() {
    return t_levelsHeld;
}

} // namespace kovra
