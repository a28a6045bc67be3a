#pragma once

#include "platform/system/UserServiceManager.h"
#include "till/shell/AutostartEntry.h"

#include <string>

namespace kovra {

// Starting the till with the user's session, in one of two ways, never both:
// where systemd's user manager runs the graphical session, its unit
// kovratill.service (restarted when it ends, watched for a hung user
// interface); elsewhere the XDG autostart entry. Both would start two tills,
// and the second would only say that one runs already.
class TillAutostart {
public:
    static constexpr char unitName[] = "kovratill.service";

    TillAutostart(UserServiceManager& manager, std::string sharedEntry, std::string autostartDirectory);

    // The unit when the manager can enable it, and then the shipped entry
    // copied earlier goes. An entry the user changed stays, and then it is
    // the one that starts the till.
    AutostartEntry::Report enable();
    // Undoes whichever of the two is on.
    AutostartEntry::Report disable();

private:
    std::string entryPath() const;
    bool userHasOwnEntry() const;

    UserServiceManager& m_manager;
    std::string m_sharedEntry;
    std::string m_autostartDirectory;
};

} // namespace kovra
