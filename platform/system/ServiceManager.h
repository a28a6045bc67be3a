#pragma once

#include <string_view>

namespace kovra {

// How asking the system's service manager to run a service went; each
// failure names the step that failed.
enum class ServiceStart {
    AlreadyRunning, // running, or on its way up or down: nothing asked
    Started,        // the start was accepted; the service may still be coming up
    ManagerUnreachable,
    ServiceUnknown,
    StateUnreadable,
    StartRefused,
};

// The system's service manager.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    // Starts the unit ("cups.service") unless it is already active.
    virtual ServiceStart ensureRunning(std::string_view unit) = 0;
};

} // namespace kovra
