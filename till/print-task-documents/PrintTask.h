#pragma once

#include "till/print-task-documents/TaskItem.h"

#include <string>
#include <vector>

namespace kovra {

// One task object of a print task document: where to print and what.
struct PrintTask {
    std::string printerName;
    std::string address; // "ipaddress", for network printers
    std::string printerModel;
    int printerType = 0;  // see TaskTarget
    int printerWidth = 0; // bytes per line at normal size, for software alignment
    int printerFlag = 0;  // carried along; it changes nothing
    std::vector<TaskItem> contents;
    // The task object as compact JSON in the printer's code page, which is
    // what the retry queue keeps when the task cannot be printed now. A page's
    // document writes it only for a task that is queued; PrintTaskDocument::parse
    // fills it for every task.
    std::string compactJson;
};

} // namespace kovra
