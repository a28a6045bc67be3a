#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kovra {

// One entry of a print task's `contents`, as read from the document.
struct TaskItem {
    enum Type { Text = 0, Command = 1, Image = 2 };
    // How many parameter slots a task has; an item's `para` beyond it is
    // not read.
    static constexpr std::size_t parameterSlotCount = 5;

    int type = Text;
    // Text: bytes in the printer's code page. Image: Base64 of an image file.
    std::string content;
    int remark = 0;
    // The values the item puts into the task's parameter slots, from slot 0
    // on (the first paraLen entries of `para`, at most one per slot).
    std::vector<int> parameters;
};

} // namespace kovra
