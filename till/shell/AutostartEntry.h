#pragma once

#include <string>

namespace kovra {

// The till's XDG autostart entry, for a kiosk-style till that starts with the
// user's session. The package ships it switched off; a user switches it on by
// copying it into their own autostart folder.
class AutostartEntry {
public:
    static constexpr char fileName[] = "kovratill.desktop";

    // What was done, or why not, as one line for the user.
    struct Report {
        bool succeeded;
        std::string message;
    };

    static Report enable(const std::string& sharedEntry, const std::string& autostartDirectory);
    static Report disable(const std::string& autostartDirectory);
};

} // namespace kovra
