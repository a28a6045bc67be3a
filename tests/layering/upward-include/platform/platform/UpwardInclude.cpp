// A platform file reaching up into the print task layer: the layering check
// must refuse it.
#include "platform/system/Diagnostics.h"
#include "till/print-tasks/PrintTaskStatus.h"
