// A peripherals file reaching up into the print task layer, which it no longer uses: the layering check
// must refuse it.
#include "platform/processes/ChildProcess.h"
#include "till/print-tasks/PrintTaskRunner.h"
