#pragma once

#include "platform/system/UserServiceManager.h"

namespace kovra {

// systemd's user manager over the user's bus (DBUS_SESSION_BUS_ADDRESS, else
// $XDG_RUNTIME_DIR/bus), as org.freedesktop.systemd1. Never asks for
// interactive authorisation.
class SystemdUserServiceManager final : public UserServiceManager {
public:
    bool runsGraphicalSession() override;
    UnitFileChange enable(std::string_view unit) override;
    UnitFileChange disable(std::string_view unit) override;
};

} // namespace kovra
