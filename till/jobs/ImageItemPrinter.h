#pragma once

#include "till/jobs/TaskTarget.h"

#include <string_view>

namespace kovra {

class TaskOutput;

// The image items of print task documents: the image's raster stream, built
// with the command set of the task's printer key, goes out through the
// task's channel as one piece.
class ImageItemPrinter {
public:
    enum Status { Sent = 0, NoPrinterKey = 1, SendFailed = 8, NoImage = 10 };

    static int printImageItem(TaskOutput& output, const TaskTarget& target, std::string_view base64Image);
};

} // namespace kovra
