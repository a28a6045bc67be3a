// A network printer file reaching up into the bridge: the layering check
// must refuse it.
#include "till/bridge/TillDevices.h"
#include "till/print-tasks/PrintTaskStatus.h"
