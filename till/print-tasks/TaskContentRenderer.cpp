#include "till/print-tasks/TaskContentRenderer.h"

#include "platform/system/Diagnostics.h"
#include "till/print-task-documents/TextPadding.h"
#include "till/print-tasks/ImageItemPrinter.h"
#include "till/print-tasks/TaskOutput.h"

#include <algorithm>
#include <cstdint>

namespace kovra {

namespace {

constexpr std::string_view initialise = "\x1B\x40";
constexpr std::string_view lineEnd = "\r\n";

// Text remarks that the ladder below tests by value before the alignment bit.
enum TextRemark { Normal = 0, DoubleHeight = 1, DoubleWidth = 2, DoubleBoth = 3, EndsLine = 9 };
constexpr int alignedBit = 4;

enum CommandRemark { Feed = 0, Cut = 1, CashDrawer = 2, Beep = 3 };

// A ten-step feed: the feed value splits into tens, each fed as one step of
// 70 dots, and the units fed as one step of 7 dots each.
constexpr Byte feedTenStep = 70;
constexpr int feedDotsPerUnit = 7;

template <std::size_t N>
void append(std::string& buffer, const std::array<Byte, N>& command) {
    buffer.append(reinterpret_cast<const char*>(command.data()), N);
}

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

void appendZoomed(std::string& buffer, PrinterProfile& profile, Byte size) {
    profile.zoom[2] = size;
    append(buffer, profile.zoom);
}

} // namespace

void TaskContentRenderer::renderTaskContents(const TaskTarget& target, const std::vector<TaskItem>& items,
                                             int printerWidth) {
    PrinterProfile& profile = m_output.profileOf(target.key);
    ParameterSlots slots{};
    std::string buffer;
    // Room for a receipt without growing on the way: its text plus some
    // command or padding bytes for each item.
    buffer.reserve(initialise.size() + expectedSizeOf(items));
    buffer.append(initialise);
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

void TaskContentRenderer::appendText(std::string& buffer, PrinterProfile& profile, const TaskItem& item,
                                     int printerWidth, const ParameterSlots& slots) {
    switch (item.remark) {
    case DoubleBoth:
        appendZoomed(buffer, profile, profile.zoomBoth);
        break;
    case Normal:
        appendZoomed(buffer, profile, 0);
        break;
    case DoubleWidth:
        appendZoomed(buffer, profile, profile.zoomP1);
        break;
    case DoubleHeight:
        appendZoomed(buffer, profile, profile.zoomP2);
        break;
    default:
        if (item.remark & alignedBit) {
            appendAlignedText(buffer, profile, item, printerWidth, slots);
            return;
        }
        buffer.append(item.content);
        if (item.remark == EndsLine)
            buffer.append(lineEnd);
        return;
    }
    buffer.append(item.content);
}

void TaskContentRenderer::appendAlignedText(std::string& buffer, PrinterProfile& profile,
                                            const TaskItem& item, int printerWidth,
                                            const ParameterSlots& slots) {
    // A profile with an alignment command lets the printer align. The command
    // keeps the last value written, so after a left (0) alignment the next
    // aligned line falls back to software layout, as the tills always did.
    if (profile.align[2] != 0) {
        profile.align[2] = lowByte(slots[0]);
        append(buffer, profile.align);
        buffer.append(item.content);
        return;
    }
    int lineWidth = printerWidth >> 1; // double-width characters take two columns
    switch (item.remark) {
    case 4:
        appendZoomed(buffer, profile, 0);
        lineWidth = printerWidth;
        break;
    case 5:
        appendZoomed(buffer, profile, profile.zoomP2);
        lineWidth = printerWidth;
        break;
    case 6:
        appendZoomed(buffer, profile, profile.zoomP1);
        break;
    case 7:
        appendZoomed(buffer, profile, profile.zoomBoth);
        break;
    default:
        break;
    }
    TextPadding::appendPadded(buffer, item.content, lineWidth, slots[0]);
}

void TaskContentRenderer::appendCommand(std::string& buffer, PrinterProfile& profile, int remark,
                                        const ParameterSlots& slots) {
    switch (remark) {
    case Feed:
        appendFeed(buffer, profile, slots[0]);
        break;
    case Cut:
        append(buffer, profile.cut);
        break;
    case CashDrawer:
        profile.cashdraw[2] = lowByte(slots[0]);
        profile.cashdraw[3] = lowByte(slots[1]);
        profile.cashdraw[4] = lowByte(slots[2]);
        append(buffer, profile.cashdraw);
        break;
    case Beep:
        append(buffer, profile.beep);
        break;
    default:
        break;
    }
}

void TaskContentRenderer::appendFeed(std::string& buffer, PrinterProfile& profile, int amount) {
    if (amount > maxFeedLines) {
        diagnostic("print-task", "feed of " + std::to_string(amount) + " lines skipped (at most " +
                                     std::to_string(maxFeedLines) + ")");
        return;
    }
    // The profile's pre-feed first: roll p2 (a signed byte) steps of p1 x 7.
    profile.roll[2] = lowByte(profile.rollP1 * feedDotsPerUnit);
    for (int i = 0; i < static_cast<std::int8_t>(profile.rollP2); ++i)
        append(buffer, profile.roll);

    const int tens = amount / 10;
    const int units = amount - 10 * tens;
    profile.roll[2] = feedTenStep;
    for (int i = 0; i < tens; ++i)
        append(buffer, profile.roll);
    if (units >= 1) {
        profile.roll[2] = lowByte(units * feedDotsPerUnit);
        append(buffer, profile.roll);
    }
}

} // namespace kovra
