#pragma once

#include <mutex>

namespace kovra {

// The one recursive, process-wide lock of the device operations. Every
// function that drives a printer, the serial port or a dialog of the device
// bridge holds it for its whole run; being recursive, a holder may call another
// locked operation.
class DeviceLock {
public:
    static std::recursive_mutex& mutex();
    using Guard = std::lock_guard<std::recursive_mutex>;
};

} // namespace kovra
