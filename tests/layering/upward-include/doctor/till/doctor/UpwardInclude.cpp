// A doctor file reaching up into the UI process, which would bring GTK and
// WebKit with it: the layering check must refuse it.
#include "till/network-printers/PrinterStatusQuery.h"
#include "till/shell/WorkingFolder.h"
