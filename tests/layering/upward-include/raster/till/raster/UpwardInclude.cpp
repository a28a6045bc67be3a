// A raster file reaching up into the print task layer: the layering check
// must refuse it.
#include "till/print-tasks/TaskOutput.h"
#include "till/printer/PrinterProfile.h"
