#pragma once

#include "platform/dialogs/DialogHelperProtocol.h"

namespace kovra {

// The till started in a dialog role on behalf of a process that must not run
// a GTK loop itself (the web process): shows one dialog and answers through
// its exit code and standard output.
class DialogRole {
public:
    static int run(const DialogHelperRequest& request);

private:
    static int runOpenFile(const FileFilter& filter);
};

} // namespace kovra
