#include "till/printer/DeviceLock.h"

#include "platform/Diagnostics.h"

#include <cstdlib>

namespace kovra {

namespace {

thread_local bool t_held = false;

} // namespace

std::mutex& DeviceLock::mutex() {
    static std::mutex lock;
    return lock;
}

DeviceLock::Guard::Guard(std::mutex& mutex) : m_mutex(mutex) {
    if (t_held) {
        // Waiting for ourselves would hang the till for good; a page process
        // that ends is loaded again.
        diagnostic("device", "the device lock was taken twice on one thread");
        std::abort();
    }
    m_mutex.lock();
    t_held = true;
}

DeviceLock::Guard::~Guard() {
    t_held = false;
    m_mutex.unlock();
}

DeviceLock::Released::Released() : m_wasHeld(t_held) {
    if (!m_wasHeld)
        return;
    t_held = false;
    mutex().unlock();
}

DeviceLock::Released::~Released() {
    if (!m_wasHeld)
        return;
    mutex().lock();
    t_held = true;
}

bool DeviceLock::heldByThisThread() {
    return t_held;
}

} // namespace kovra
