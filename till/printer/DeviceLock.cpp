#include "till/printer/DeviceLock.h"

#include "platform/system/Diagnostics.h"

#include <cstdlib>

namespace kovra {

namespace {

// The lock this thread holds through a Guard, if any.
thread_local DeviceLock* t_held = nullptr;

} // namespace

DeviceLock::Guard::Guard(DeviceLock& lock) : m_lock(lock) {
    if (t_held) {
        // Waiting for ourselves would hang the till for good; a page process
        // that ends is loaded again.
        diagnostic("device", "the device lock was taken twice on one thread");
        std::abort();
    }
    m_lock.m_mutex.lock();
    t_held = &m_lock;
}

DeviceLock::Guard::~Guard() {
    t_held = nullptr;
    m_lock.m_mutex.unlock();
}

DeviceLock::Released::Released() : m_held(t_held) {
    if (!m_held)
        return;
    t_held = nullptr;
    m_held->m_mutex.unlock();
}

DeviceLock::Released::~Released() {
    if (!m_held)
        return;
    m_held->m_mutex.lock();
    t_held = m_held;
}

bool DeviceLock::heldByThisThread() {
    return t_held != nullptr;
}

} // namespace kovra
