// A platform file reaching up into the print task layer: the layering check
// must refuse it.
#include "platform/Diagnostics.h"
#include "till/jobs/PrintTaskStatus.h"
