#pragma once

#include <glib.h>
#include <string>

namespace kovra {

// A failed load in the browser engine's numbering (-3 aborted, -6 file not
// found, -102 connection refused, -302 unknown scheme, ...), which is what the
// error page shows and what decides whether it is shown.
struct LoadError {
    int code = -2;
    std::string name = "ERR_FAILED";

    static LoadError fromGError(const GError* error);
};

} // namespace kovra
