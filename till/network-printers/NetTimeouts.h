#pragma once

#include <chrono>

namespace kovra {

// Time limits of the connections to network printers.
struct NetTimeouts {
    // A printer that has not accepted the connection by then "did not answer".
    std::chrono::milliseconds connect{3000};
    // A printer that takes no byte at all for this long is taken as stuck, and
    // the send fails. Kitchen and receipt printers drain their buffers within
    // a second or two even while cutting, so ten seconds without progress
    // means paper out, a jam or a dead link, never a slow ticket.
    std::chrono::milliseconds sendStall{10000};
    // A printer asked to confirm tickets answers once they have printed:
    // seconds for a printer that can print. One that says nothing on the
    // link for this long (neither the answer nor a status) is not going to.
    std::chrono::milliseconds confirmation{120000};
};

} // namespace kovra
