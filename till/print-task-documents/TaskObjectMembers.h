#pragma once

#include "till/print-task-documents/PrintTask.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra {

// What the print task reader keeps of a task object and of its items while a
// JSON reader walks them (of each member the first of its name), and the
// rules by which a task or an item is then read from that, or left out with
// the problem.

// One JSON value as the walk meets it: its kind and, for integers and
// strings, what it holds. A number is an integer when it is one that fits
// an int; any other number is of another kind.
struct MemberValue {
    enum Kind { Integer, String, Object, Array, Other };

    Kind kind = Other;
    int integer = 0;
    std::string_view text;

    bool isContainer() const { return kind == Object || kind == Array; }

    template <typename Number>
    static MemberValue number(Number value) {
        if (!std::in_range<int>(value))
            return {};
        return {Integer, static_cast<int>(value), {}};
    }
};

// The members read of a task object and of an item, each in the order of its
// names table.
enum class TaskMember : std::uint8_t {
    PrinterName,
    Ipaddress,
    PrinterModel,
    PrinterType,
    PrinterWidth,
    PrinterFlag,
    Contents,
};
enum class ItemMember : std::uint8_t { Type, Remark, ParaLen, Content, Para };

inline constexpr std::array<std::string_view, 7> taskMemberNames = {
    "printerName", "ipaddress", "printerModel", "printerType", "printerWidth", "printerFlag", "contents"};
inline constexpr std::array<std::string_view, 5> itemMemberNames = {"type", "remark", "paraLen", "content",
                                                                    "para"};

// Of each member that is read, the first value of its name in its object.
template <typename Member, const auto& names>
class FirstMembers {
public:
    // The member of that name, if it is one that is read.
    static std::optional<Member> named(std::string_view name) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (names[k] == name)
                return static_cast<Member>(k);
        }
        return std::nullopt;
    }

    static const std::string_view* nameOf(Member member) { return &names[index(member)]; }

    bool has(Member member) const { return m_values[index(member)].has_value(); }
    const std::optional<MemberValue>& operator[](Member member) const { return m_values[index(member)]; }

    // Keeps the value, unless one of that name came before.
    void take(Member member, const MemberValue& value) {
        if (!has(member))
            m_values[index(member)] = value;
    }

private:
    static std::size_t index(Member member) { return static_cast<std::size_t>(member); }

    std::array<std::optional<MemberValue>, names.size()> m_values;
};

using TaskMemberValues = FirstMembers<TaskMember, taskMemberNames>;
using ItemMemberValues = FirstMembers<ItemMember, itemMemberNames>;

// Why a task object or an item is left out: the words of its diagnostic,
// kept small (a document of garbage may hold millions) until they are
// written.
struct SkipReason {
    enum Kind : std::uint8_t {
        NotAnObject,
        NestedTooDeep,
        NotAString,            // the member `name`: missing, or of another kind
        NotAnInteger,          // the member `name`
        TooWide,               // printerWidth `number`
        NotAnArray,            // contents
        ParaTooShort,          // paraLen `number`
        ParaEntryNotAnInteger, // the entry `number`
    };

    Kind kind = NotAnObject;
    int number = 0;
    const std::string_view* name = nullptr; // in a names table

    std::string text() const;
};

// What an item of `contents` holds, as far as reading it needs.
struct ItemMembers {
    ItemMemberValues values;
    std::size_t paraSize = 0; // entries of the first `para`, when it is an array
    std::array<std::optional<int>, TaskItem::parameterSlotCount>
        paraEntries; // the integers among its first entries

    void takeParaEntry(const MemberValue& entry) {
        if (paraSize < paraEntries.size() && entry.kind == MemberValue::Integer)
            paraEntries[paraSize] = entry.integer;
        ++paraSize;
    }
};

// What a task object holds, as far as reading it needs, and the items read
// from its `contents` so far.
struct TaskMembers {
    std::size_t position = 0; // in the root array; diagnostics count from 1
    int deepestValue = 0;     // containers around it, the task object's own included
    TaskMemberValues values;
    std::vector<TaskItem> items;
    // The items left out so far, by their number in `contents` (from 1).
    std::vector<std::pair<std::uint32_t, SkipReason>> skippedItems;
};

// Reads the item into `item`; why it is left out, if it is.
std::optional<SkipReason> readItem(const ItemMembers& members, TaskItem& item);

// The task of the task object, without its items; none, with the reason,
// when it is left out whole.
std::optional<PrintTask> readTaskHeader(const TaskMembers& members, SkipReason& reason);

} // namespace kovra
