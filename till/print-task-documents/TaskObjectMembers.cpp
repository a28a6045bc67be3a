/*
 * Decides whether the members gathered from a task object or an item make a usable one, and builds
 * it if so. readItem() and readTaskHeader() run when the object has been walked to its end; they
 * read one member after another and stop at the first problem, which they hand back as a
 * SkipReason. A reason holds just a kind, a number and a pointer to a name, and text() makes the
 * words from it on demand.
 */
#include "till/print-task-documents/TaskObjectMembers.h"

#include "platform/text/Codepage.h"
#include "till/print-task-documents/TextPadding.h"

#include <algorithm>

namespace kovra {

namespace {

// Real task objects nest four levels deep; far deeper nesting is garbage, and
// would only strain the recursive writer that re-serialises a task object.
constexpr int nestingLimit = 32;

// A missing integer member reads as 0; one that is there must be an integer.
template <typename Values, typename Member>
std::optional<int> readInteger(const Values& values, Member member, SkipReason& reason) {
    const std::optional<MemberValue>& value = values[member];
    if (!value)
        return 0;
    // 3000000000, 2.5 and null arrive as another kind and fail here; only a member that is absent
    // reads as 0.
    if (value->kind != MemberValue::Integer) {
        reason = {SkipReason::NotAnInteger, 0, Values::nameOf(member)};
        return std::nullopt;
    }
    return value->integer;
}

// Unlike an integer, a string must be there; an empty one passes. The result is a view of the
// reader's text, not a copy.
template <typename Values, typename Member>
std::optional<std::string_view> readString(const Values& values, Member member, SkipReason& reason) {
    const std::optional<MemberValue>& value = values[member];
    if (!value || value->kind != MemberValue::String) {
        reason = {SkipReason::NotAString, 0, Values::nameOf(member)};
        return std::nullopt;
    }
    return value->text;
}

bool readParameters(const ItemMembers& members, int paraLen, TaskItem& item, SkipReason& reason) {
    // `para` is not looked at in this case, whatever it holds.
    if (paraLen <= 0)
        return true;
    const std::optional<MemberValue>& para = members.values[ItemMember::Para];
    // The entries beyond the slots must be there too: a paraLen of 7 needs 7 entries, of which 5
    // are then read. The cast cannot wrap, as paraLen is positive here.
    if (!para || para->kind != MemberValue::Array || members.paraSize < static_cast<unsigned>(paraLen)) {
        reason = {SkipReason::ParaTooShort, paraLen};
        return false;
    }
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(paraLen), TaskItem::parameterSlotCount);
    item.parameters.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        // Entries past `count` are not checked. The number reported counts from 0.
        if (!members.paraEntries[k]) {
            reason = {SkipReason::ParaEntryNotAnInteger, static_cast<int>(k)};
            return false;
        }
        item.parameters.push_back(*members.paraEntries[k]);
    }
    return true;
}

} // namespace

std::string SkipReason::text() const {
    switch (kind) {
    case NotAnObject:
        return "not an object";
    case NestedTooDeep:
        return "nested more than " + std::to_string(nestingLimit) + " levels deep";
    case NotAString:
        // `name` has to be set for this kind and the next, which dereference it; the other kinds
        // leave it null.
        return std::string(*name) + " is missing or not a string";
    case NotAnInteger:
        return std::string(*name) + " is not an integer";
    case TooWide:
        return "printerWidth " + std::to_string(number) + " is wider than any printer (at most " +
               std::to_string(TextPadding::maxLineWidth) + ")";
    case NotAnArray:
        return "contents is not an array";
    case ParaTooShort:
        return "para does not hold paraLen (" + std::to_string(number) + ") entries";
    case ParaEntryNotAnInteger:
        return "para entry " + std::to_string(number) + " is not an integer";
    }
    return {};
}

// An empty result means success here, the reverse of readTaskHeader(). On failure `item` may
// already hold some parameters, so the caller has to drop it.
std::optional<SkipReason> readItem(const ItemMembers& members, TaskItem& item) {
    const ItemMemberValues& values = members.values;
    SkipReason reason;
    const std::optional<int> type = readInteger(values, ItemMember::Type, reason);
    // Each read runs only if the one before it succeeded, so `reason` keeps the first problem, and
    // an empty paraLen stands for a failure of any of the three.
    const std::optional<int> remark = type ? readInteger(values, ItemMember::Remark, reason) : std::nullopt;
    const std::optional<int> paraLen =
        remark ? readInteger(values, ItemMember::ParaLen, reason) : std::nullopt;
    if (!paraLen)
        return reason;
    const std::optional<std::string_view> content = readString(values, ItemMember::Content, reason);
    if (!content || !readParameters(members, *paraLen, item, reason))
        return reason;
    item.type = *type;
    item.remark = *remark;
    item.content = *content;
    return std::nullopt;
}

std::optional<PrintTask> readTaskHeader(const TaskMembers& members, SkipReason& reason) {
    if (members.deepestValue > nestingLimit) {
        reason = {SkipReason::NestedTooDeep};
        return std::nullopt;
    }
    const TaskMemberValues& values = members.values;
    const auto name = readString(values, TaskMember::PrinterName, reason);
    const auto address = name ? readString(values, TaskMember::Ipaddress, reason) : std::nullopt;
    const auto model = address ? readString(values, TaskMember::PrinterModel, reason) : std::nullopt;
    if (!model)
        return std::nullopt;
    const std::optional<int> type = readInteger(values, TaskMember::PrinterType, reason);
    const std::optional<int> width =
        type ? readInteger(values, TaskMember::PrinterWidth, reason) : std::nullopt;
    const std::optional<int> flag =
        width ? readInteger(values, TaskMember::PrinterFlag, reason) : std::nullopt;
    if (!flag)
        return std::nullopt;
    // A negative width leaves aligned text no room, which is harmless; an
    // absurd one would size the padding of every aligned line.
    if (*width > TextPadding::maxLineWidth) {
        reason = {SkipReason::TooWide, *width};
        return std::nullopt;
    }
    const std::optional<MemberValue>& contents = values[TaskMember::Contents];
    // A task without `contents` is kept and has no items.
    if (contents && contents->kind != MemberValue::Array) {
        reason = {SkipReason::NotAnArray};
        return std::nullopt;
    }
    PrintTask task;
    // These become UTF-8, while an item's content stays in the printer's bytes.
    task.printerName = Codepage::gbkToUtf8(*name);
    task.address = Codepage::gbkToUtf8(*address);
    task.printerModel = Codepage::gbkToUtf8(*model);
    task.printerType = *type;
    task.printerWidth = *width;
    task.printerFlag = *flag;
    return task;
}

} // namespace kovra
