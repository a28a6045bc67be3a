#include "till/printer/DeviceLock.h"

namespace kovra {

std::recursive_mutex& DeviceLock::mutex() {
    static std::recursive_mutex lock;
    return lock;
}

} // namespace kovra
