#pragma once

#include "till/print-task-documents/TaskItem.h"
#include "till/print-tasks/TaskTarget.h"
#include "till/printer/EscPosCommands.h"
#include "till/printer/PrinterProfile.h"

#include <array>
#include <string>
#include <vector>

namespace kovra {

class TaskOutput;

// Turns the items of one task object into printer bytes with the command set
// of the task's printer key, and sends them: text and commands gather in one
// buffer that goes out in one piece, split only where an image goes out by
// itself. Command parameters are written into the profile in place, as every
// printing path does, and stay there.
class TaskContentRenderer {
public:
    // The longest feed one item may ask for, in lines of 7 dots: what one
    // ESC d takes (255 lines, some 22 cm of paper). A longer feed is no
    // receipt's; the item is left out with one diagnostic line, as it would
    // otherwise repeat the roll command without bound.
    static constexpr int maxFeedLines = 255;

    explicit TaskContentRenderer(TaskOutput& output) : m_output(output) {}

    // The parameter slots are shared by the items of this one call (one task
    // object) and start at 0: an item that gives fewer values than it uses
    // sees those of an earlier item of the same task.
    void renderTaskContents(const TaskTarget& target, const std::vector<TaskItem>& items, int printerWidth);

private:
    using ParameterSlots = std::array<int, TaskItem::parameterSlotCount>;

    void appendText(Bytes& buffer, PrinterProfile& profile, const TaskItem& item, int printerWidth,
                    const ParameterSlots& slots);
    void appendAlignedText(Bytes& buffer, PrinterProfile& profile, const TaskItem& item, int printerWidth,
                           const ParameterSlots& slots);
    void appendCommand(Bytes& buffer, PrinterProfile& profile, int remark, const ParameterSlots& slots);
    void appendFeed(Bytes& buffer, PrinterProfile& profile, int amount);

    TaskOutput& m_output;
};

} // namespace kovra
