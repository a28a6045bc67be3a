/*
 * Turns a JSON reader's events into print tasks with a stack of frames, one for each open
 * container. A value is judged in value() by the innermost frame, and a container pushes a frame
 * of its own; close() pops that frame and finishes the item or task. A key must come before its
 * value, because noteKey() leaves the pending member which the next value takes up. m_task and
 * m_item hold the one task and item being read, and closeTask() moves the result to m_tasks or
 * notes why it was skipped.
 */
#include "till/print-task-documents/TaskObjectCollector.h"

#include <algorithm>
#include <utility>

namespace kovra {

namespace {

// Room for a receipt's items from the start, so that they are seldom moved.
constexpr std::size_t typicalItemCount = 32;

std::string taskName(std::size_t number) {
    return "task object " + std::to_string(number);
}

// Takes the value of the member whose name came last, if it is one that is
// read; true when the value is an array of that member the walk goes into.
template <typename Values, typename Member>
bool takePendingMember(std::optional<Member>& pending, Values& values, const MemberValue& json,
                       Member walkedArray) {
    // The name is used up here whatever becomes of the value, so that it cannot stick to a later
    // one.
    const std::optional<Member> member = std::exchange(pending, std::nullopt);
    if (!member)
        return false;
    // Kept even when of the wrong kind, so that the problem can be named when the object closes.
    // Strings are kept as views, so their text has to stay in place until then.
    values.take(*member, json);
    return *member == walkedArray && json.kind == MemberValue::Array;
}

} // namespace

std::string TaskObjectCollector::Skipped::line() const {
    const std::string what = itemNumber == 0
                                 ? taskName(taskNumber)
                                 : "item " + std::to_string(itemNumber) + " of " + taskName(taskNumber);
    return what + " skipped: " + reason.text();
}

void TaskObjectCollector::noteKey(std::string_view name) {
    // A member of a name seen before in its object is passed over.
    m_pendingTaskMember.reset();
    m_pendingItemMember.reset();
    if (m_frames.empty())
        return;
    if (m_frames.back() == Frame::Task) {
        const std::optional<TaskMember> member = TaskMemberValues::named(name);
        if (member && !m_task.values.has(*member))
            m_pendingTaskMember = member;
    } else if (m_frames.back() == Frame::Item) {
        const std::optional<ItemMember> member = ItemMemberValues::named(name);
        if (member && !m_item.values.has(*member))
            m_pendingItemMember = member;
    }
}

bool TaskObjectCollector::value(const MemberValue& json) {
    // The containers around the value are counted before it is pushed itself. An integer in `para`
    // has the task object, `contents`, the item and `para` around it, which makes 4, with or
    // without a root array.
    if (m_taskOpen && open() > m_taskDepth)
        m_task.deepestValue = std::max(m_task.deepestValue, open() - m_taskDepth);
    const Frame frame = m_frames.empty() ? rootValue(json) : elementValue(m_frames.back(), json);
    if (json.isContainer())
        m_frames.push_back(frame);
    return true;
}

TaskObjectCollector::Frame TaskObjectCollector::rootValue(const MemberValue& json) {
    if (json.kind == MemberValue::Array) {
        m_rootIsArray = true;
        return Frame::TaskList;
    }
    return taskValue(json);
}

TaskObjectCollector::Frame TaskObjectCollector::elementValue(Frame container, const MemberValue& json) {
    switch (container) {
    case Frame::TaskList:
        return taskValue(json);
    case Frame::Task:
        return taskMemberValue(json);
    case Frame::Contents:
        return itemValue(json);
    case Frame::Item:
        return itemMemberValue(json);
    case Frame::Para:
        // A container inside `para` counts as one entry, since its own values fall under Ignored.
        m_item.takeParaEntry(json);
        return Frame::Ignored;
    case Frame::Ignored:
        return Frame::Ignored;
    }
    return Frame::Ignored;
}

TaskObjectCollector::Frame TaskObjectCollector::taskValue(const MemberValue& json) {
    // Elements that are no objects count too, so numbers match the array: in [7, {...}] the 7 is
    // skipped as task object 1, and the object gets position 1 and is reported as task object 2.
    const std::size_t position = m_taskCount++;
    if (json.kind != MemberValue::Object) {
        m_skipped.push_back({static_cast<std::uint32_t>(position + 1), 0, {SkipReason::NotAnObject}});
        return Frame::Ignored;
    }
    m_task = TaskMembers();
    m_task.items.reserve(typicalItemCount);
    m_task.position = position;
    m_taskOpen = true;
    m_taskDepth = open();
    return Frame::Task;
}

TaskObjectCollector::Frame TaskObjectCollector::taskMemberValue(const MemberValue& json) {
    return takePendingMember(m_pendingTaskMember, m_task.values, json, TaskMember::Contents) ? Frame::Contents
                                                                                             : Frame::Ignored;
}

TaskObjectCollector::Frame TaskObjectCollector::itemValue(const MemberValue& json) {
    ++m_itemCount;
    if (json.kind != MemberValue::Object) {
        itemSkipped({SkipReason::NotAnObject});
        return Frame::Ignored;
    }
    m_item = ItemMembers();
    return Frame::Item;
}

TaskObjectCollector::Frame TaskObjectCollector::itemMemberValue(const MemberValue& json) {
    return takePendingMember(m_pendingItemMember, m_item.values, json, ItemMember::Para) ? Frame::Para
                                                                                         : Frame::Ignored;
}

bool TaskObjectCollector::close() {
    const Frame frame = m_frames.back();
    m_frames.pop_back();
    if (frame == Frame::Item)
        closeItem();
    else if (frame == Frame::Contents)
        m_itemCount = 0;
    else if (frame == Frame::Task)
        closeTask();
    return true;
}

void TaskObjectCollector::closeItem() {
    // Read straight into its place in the list; a failed item may be half filled and is taken off
    // again.
    if (const std::optional<SkipReason> reason = readItem(m_item, m_task.items.emplace_back())) {
        m_task.items.pop_back();
        itemSkipped(*reason);
    }
}

void TaskObjectCollector::itemSkipped(const SkipReason& reason) {
    m_task.skippedItems.emplace_back(static_cast<std::uint32_t>(m_itemCount), reason);
}

void TaskObjectCollector::closeTask() {
    m_taskOpen = false;
    SkipReason reason;
    // The header is read only now because `contents` may stand before printerName. A task left out
    // gets one line, and the lines of its skipped items are dropped with it.
    std::optional<PrintTask> task = readTaskHeader(m_task, reason);
    const auto taskNumber = static_cast<std::uint32_t>(m_task.position + 1);
    if (!task) {
        m_skipped.push_back({taskNumber, 0, reason});
        return;
    }
    task->contents = std::move(m_task.items);
    for (const auto& [itemNumber, itemReason] : m_task.skippedItems)
        m_skipped.push_back({taskNumber, itemNumber, itemReason});
    m_tasks.push_back({std::move(*task), m_task.position});
}

} // namespace kovra
