#pragma once

#include <cstddef>

namespace kovra {

// Every connect to a host of a directly attached subnet needs an entry in
// the kernel's neighbour (ARP) table while the host is being looked up, about
// three seconds for a host that does not exist. When the table is at its
// hard size (gc_thresh3, 1024 by default) no entry can be made and the SYN is
// dropped without an error to the caller: a printer probed at such a moment
// looks silent. So no more probes may be in flight than the table has room
// for.
//
// The entries that may still be made, keeping an eighth of the table for the
// hosts that answer meanwhile and for the rest of the system.
std::size_t neighbourEntriesAvailable();

} // namespace kovra
