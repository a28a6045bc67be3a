// A print task file reaching up into the network printer layer: the layering check
// must refuse it.
#include "till/network-printers/NetTimeouts.h"
#include "till/print-task-documents/PrintTask.h"
