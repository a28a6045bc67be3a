#include "till/print-tasks/TaskContentRenderer.h"

#include "platform/system/Diagnostics.h"
#include "till/print-task-documents/TextPadding.h"
#include "till/print-tasks/ImageItemPrinter.h"
#include "till/print-tasks/TaskOutput.h"
#include "till/printer/EscPosCommands.h"

#include <algorithm>

namespace kovra {

namespace {

// Text remarks that the ladder below tests by value before the alignment bit.
enum TextRemark { Normal = 0, DoubleHeight = 1, DoubleWidth = 2, DoubleBoth = 3, EndsLine = 9 };
constexpr int alignedBit = 4;
// Aligned text laid out by the till: the size as for unaligned text.
enum AlignedTextRemark {
    AlignedNormal = alignedBit | Normal,
    AlignedDoubleHeight = alignedBit | DoubleHeight,
    AlignedDoubleWidth = alignedBit | DoubleWidth,
    AlignedDoubleBoth = alignedBit | DoubleBoth,
};

enum CommandRemark { Feed = 0, Cut = 1, CashDrawer = 2, Beep = 3 };

Byte lowByte(int value) {
    return static_cast<Byte>(value & 0xFF);
}

std::size_t expectedSizeOf(const std::vector<TaskItem>& items) {
    constexpr std::size_t bytesAroundEachItem = 40;
    std::size_t size = 0;
    for (const TaskItem& item : items)
        size += item.type == TaskItem::Image ? 0 : item.content.size() + bytesAroundEachItem;
    return size;
}

} // namespace

void TaskContentRenderer::renderTaskContents(const TaskTarget& target, const std::vector<TaskItem>& items,
                                             int printerWidth) {
    PrinterProfile& profile = m_output.profileOf(target.key);
    ParameterSlots slots{};
    Bytes buffer;
    // Room for a receipt without growing on the way: its text plus some
    // command or padding bytes for each item.
    buffer.reserve(EscPosCommands::initialise.size() + expectedSizeOf(items));
    buffer.append(EscPosCommands::initialise);
    for (const TaskItem& item : items) {
        const std::size_t given = std::min(item.parameters.size(), slots.size());
        std::copy_n(item.parameters.begin(), given, slots.begin());
        switch (item.type) {
        case TaskItem::Text:
            appendText(buffer, profile, item, printerWidth, slots);
            break;
        case TaskItem::Command:
            appendCommand(buffer, profile, item.remark, slots);
            break;
        case TaskItem::Image:
            // The image goes out as a stream of its own (with its own
            // initialise), so what came before it is sent first and what
            // follows gathers in the emptied buffer.
            if (!buffer.empty()) {
                m_output.sendTaskOutput(target, buffer);
                buffer.clear();
            }
            ImageItemPrinter::printImageItem(m_output, target, item.content);
            break;
        default:
            break;
        }
    }
    if (!buffer.empty())
        m_output.sendTaskOutput(target, buffer);
}

void TaskContentRenderer::appendText(Bytes& buffer, PrinterProfile& profile, const TaskItem& item,
                                     int printerWidth, const ParameterSlots& slots) {
    switch (item.remark) {
    case DoubleBoth:
        EscPosCommands::appendSize(buffer, profile, profile.zoomBoth);
        break;
    case Normal:
        EscPosCommands::appendSize(buffer, profile, 0);
        break;
    case DoubleWidth:
        EscPosCommands::appendSize(buffer, profile, profile.zoomP1);
        break;
    case DoubleHeight:
        EscPosCommands::appendSize(buffer, profile, profile.zoomP2);
        break;
    default:
        if (item.remark & alignedBit) {
            appendAlignedText(buffer, profile, item, printerWidth, slots);
            return;
        }
        buffer.append(item.content);
        if (item.remark == EndsLine)
            buffer.append(EscPosCommands::lineEnd);
        return;
    }
    buffer.append(item.content);
}

void TaskContentRenderer::appendAlignedText(Bytes& buffer, PrinterProfile& profile, const TaskItem& item,
                                            int printerWidth, const ParameterSlots& slots) {
    // A profile with an alignment command lets the printer align. The command
    // keeps the last value written, so after a left (0) alignment the next
    // aligned line falls back to software layout, as the tills always did.
    if (profile.align[2] != 0) {
        EscPosCommands::appendAlignment(buffer, profile, lowByte(slots[0]));
        buffer.append(item.content);
        return;
    }
    int lineWidth = printerWidth >> 1; // double-width characters take two columns
    switch (item.remark) {
    case AlignedNormal:
        EscPosCommands::appendSize(buffer, profile, 0);
        lineWidth = printerWidth;
        break;
    case AlignedDoubleHeight:
        EscPosCommands::appendSize(buffer, profile, profile.zoomP2);
        lineWidth = printerWidth;
        break;
    case AlignedDoubleWidth:
        EscPosCommands::appendSize(buffer, profile, profile.zoomP1);
        break;
    case AlignedDoubleBoth:
        EscPosCommands::appendSize(buffer, profile, profile.zoomBoth);
        break;
    default:
        break;
    }
    TextPadding::appendPadded(buffer, item.content, lineWidth, slots[0]);
}

void TaskContentRenderer::appendCommand(Bytes& buffer, PrinterProfile& profile, int remark,
                                        const ParameterSlots& slots) {
    switch (remark) {
    case Feed:
        appendFeed(buffer, profile, slots[0]);
        break;
    case Cut:
        EscPosCommands::appendCut(buffer, profile);
        break;
    case CashDrawer:
        EscPosCommands::appendCashDrawer(buffer, profile, slots[0], slots[1], slots[2]);
        break;
    case Beep:
        EscPosCommands::appendBeep(buffer, profile);
        break;
    default:
        break;
    }
}

void TaskContentRenderer::appendFeed(Bytes& buffer, PrinterProfile& profile, int amount) {
    if (amount > maxFeedLines) {
        diagnostic("print-task", "feed of " + std::to_string(amount) + " lines skipped (at most " +
                                     std::to_string(maxFeedLines) + ")");
        return;
    }
    EscPosCommands::appendTaskFeed(buffer, profile, amount);
}

} // namespace kovra
