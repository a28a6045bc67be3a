#pragma once

#include <string_view>

namespace kovra {

// How switching a unit file on or off went.
enum class UnitFileChange {
    Changed,     // its links were made (or removed)
    AlreadySo,   // nothing to change
    NoManager,   // no user service manager answers
    UnknownUnit, // the manager has no such unit file
    Refused,     // the manager said no, or its answer made no sense
};

// The user's own service manager (systemd --user), for the till's unit.
class UserServiceManager {
public:
    virtual ~UserServiceManager() = default;
    // Whether a user service manager runs and has the user's graphical
    // session up (graphical-session.target active): only then does a unit
    // wanted by that target start with the session.
    virtual bool runsGraphicalSession() = 0;
    // Makes the links of the unit's [Install] section, as
    // "systemctl --user enable" does.
    virtual UnitFileChange enable(std::string_view unit) = 0;
    virtual UnitFileChange disable(std::string_view unit) = 0;
};

} // namespace kovra
