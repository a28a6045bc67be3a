#pragma once

#include "platform/system/ServiceManager.h"

namespace kovra {

// systemd, over the system D-Bus (DBUS_SYSTEM_BUS_ADDRESS chooses another
// bus). Never asks for interactive authorisation: a user who may not start the
// unit gets a refusal, not a password prompt.
class SystemdServiceManager final : public ServiceManager {
public:
    // It holds no state, so the process needs only this one.
    static SystemdServiceManager& shared();

    ServiceStart ensureRunning(std::string_view unit) override;
};

} // namespace kovra
