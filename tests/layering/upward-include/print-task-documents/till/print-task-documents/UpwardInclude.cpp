// A document reading file reaching up into the print task layer: the layering check
// must refuse it.
#include "platform/text/Codepage.h"
#include "till/print-tasks/TaskTarget.h"
