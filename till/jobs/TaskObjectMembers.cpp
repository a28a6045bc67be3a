/*
 * Turns the members collected from a task document into checked PrintTask and TaskItem values. The
 * small readers report failure through an empty optional or false and leave the reason in problem.
 * Callers chain them so that the first failure skips the later reads, which keeps its reason from
 * being overwritten. A missing integer counts as 0, while a missing string is refused.
 */
#include "till/jobs/TaskObjectMembers.h"

#include "platform/Codepage.h"
#include "till/jobs/TextPadding.h"

#include <algorithm>

namespace kovra {

namespace {

// Real task objects nest four levels deep; far deeper nesting is garbage, and
// would only strain the recursive writer that re-serialises a task object.
constexpr int nestingLimit = 32;

// A missing integer member reads as 0; one that is there must be an integer.
template <typename Values, typename Member>
std::optional<int> readInteger(const Values& values, Member member, std::string& problem) {
    const std::optional<MemberValue>& value = values[member];
    // An absent member gives an optional that holds 0, and a failure gives an empty one, so
    // callers must test the optional and not the number.
    if (!value)
        return 0;
    if (value->kind != MemberValue::Integer) {
        problem = std::string(Values::nameOf(member)) + " is not an integer";
        return std::nullopt;
    }
    return value->integer;
}

// A string has no default: absent and wrongly typed both fail. The returned view does not own its
// characters, so it must be copied before the text behind it goes away.
template <typename Values, typename Member>
std::optional<std::string_view> readString(const Values& values, Member member, std::string& problem) {
    const std::optional<MemberValue>& value = values[member];
    if (!value || value->kind != MemberValue::String) {
        problem = std::string(Values::nameOf(member)) + " is missing or not a string";
        return std::nullopt;
    }
    return value->text;
}

// paraLen decides how much of para is read. At zero or below, para is not looked at, so it may be
// missing or of another kind.
bool readParameters(const ItemMembers& members, int paraLen, TaskItem& item, std::string& problem) {
    if (paraLen <= 0)
        return true;
    const std::optional<MemberValue>& para = members.values[ItemMember::Para];
    // Checked against the full paraLen, before the cap below: paraLen 3 fails with para [5, 6],
    // while [5, 6, 7, 8] passes and its fourth entry is ignored. The cast is sound because paraLen
    // is positive here.
    if (!para || para->kind != MemberValue::Array || members.paraSize < static_cast<unsigned>(paraLen)) {
        problem = "para does not hold paraLen (" + std::to_string(paraLen) + ") entries";
        return false;
    }
    // The cap keeps k within the parameter slots. Entries past it are dropped without a check,
    // even if they are not integers.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(paraLen), parameterSlotCount);
    item.parameters.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (!members.paraEntries[k]) {
            problem = "para entry " + std::to_string(k) + " is not an integer";
            return false;
        }
        // Entries are appended, so the item must come in with an empty parameter list.
        item.parameters.push_back(*members.paraEntries[k]);
    }
    return true;
}

} // namespace

// The parameters are filled in before type, remark and content are set. After a false answer the
// item may hold some parameters and must not be used.
bool readItem(const ItemMembers& members, TaskItem& item, std::string& problem) {
    const ItemMemberValues& values = members.values;
    const std::optional<int> type = readInteger(values, ItemMember::Type, problem);
    const std::optional<int> remark = type ? readInteger(values, ItemMember::Remark, problem) : std::nullopt;
    const std::optional<int> paraLen =
        remark ? readInteger(values, ItemMember::ParaLen, problem) : std::nullopt;
    if (!paraLen)
        return false;
    const std::optional<std::string_view> content = readString(values, ItemMember::Content, problem);
    if (!content || !readParameters(members, *paraLen, item, problem))
        return false;
    item.type = *type;
    item.remark = *remark;
    item.content = *content;
    return true;
}

std::optional<PrintTask> readTaskHeader(const TaskMembers& members, std::string& problem) {
    // Tested before any member is read: a depth of 32 passes and 33 is refused.
    if (members.deepestValue > nestingLimit) {
        problem = "nested more than " + std::to_string(nestingLimit) + " levels deep";
        return std::nullopt;
    }
    const TaskMemberValues& values = members.values;
    const auto name = readString(values, TaskMember::PrinterName, problem);
    const auto address = name ? readString(values, TaskMember::Ipaddress, problem) : std::nullopt;
    const auto model = address ? readString(values, TaskMember::PrinterModel, problem) : std::nullopt;
    if (!model)
        return std::nullopt;
    const std::optional<int> type = readInteger(values, TaskMember::PrinterType, problem);
    const std::optional<int> width =
        type ? readInteger(values, TaskMember::PrinterWidth, problem) : std::nullopt;
    const std::optional<int> flag =
        width ? readInteger(values, TaskMember::PrinterFlag, problem) : std::nullopt;
    if (!flag)
        return std::nullopt;
    // A negative width leaves aligned text no room, which is harmless; an
    // absurd one would size the padding of every aligned line.
    if (*width > TextPadding::maxLineWidth) {
        problem = "printerWidth " + std::to_string(*width) + " is wider than any printer (at most " +
                  std::to_string(TextPadding::maxLineWidth) + ")";
        return std::nullopt;
    }
    const std::optional<MemberValue>& contents = values[TaskMember::Contents];
    // A task without contents is accepted; contents of another kind than an array are refused.
    if (contents && contents->kind != MemberValue::Array) {
        problem = "contents is not an array";
        return std::nullopt;
    }
    PrintTask task;
    // The views are converted to UTF-16 strings only now, when no check can fail any more, so a
    // refused task costs no conversion.
    task.printerName = Codepage::ansiToUtf16(*name);
    task.address = Codepage::ansiToUtf16(*address);
    task.printerModel = Codepage::ansiToUtf16(*model);
    task.printerType = *type;
    task.printerWidth = *width;
    task.printerFlag = *flag;
    return task;
}

} // namespace kovra
