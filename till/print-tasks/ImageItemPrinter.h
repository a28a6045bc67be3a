#pragma once

#include "till/print-tasks/PrintTaskStatus.h"
#include "till/print-tasks/TaskTarget.h"

#include <string_view>

namespace kovra {

class TaskOutput;

// The image items of print task documents: the image's raster stream, built
// with the command set of the task's printer key, goes out through the
// task's channel as one piece.
class ImageItemPrinter {
public:
    // Ok, NoPrinterKey, NoImage or SendFailed.
    static PrintTaskStatus::Code printImageItem(TaskOutput& output, const TaskTarget& target,
                                                std::string_view base64Image);
};

} // namespace kovra
