#pragma once

#include "till/print-task-documents/PrintTask.h"
#include "till/print-task-documents/TaskObjectMembers.h"

#include <rapidjson/rapidjson.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The handler a JSON reader hands a print task document's events to (the
// SAX concept of RapidJSON's reader, which PlainJsonReader shares): reads the
// task objects as the reader walks the text, keeping of each member only what
// reading the task needs (TaskObjectMembers). A task object is the root, or
// an element of a root array. Diagnostics are kept back until the whole text
// has proved to be JSON.
class TaskObjectCollector {
public:
    struct Task {
        PrintTask task;
        std::size_t position; // in the root array; 0 for a root object
    };
    // A task object or an item left out.
    struct Skipped {
        std::uint32_t taskNumber; // from 1
        std::uint32_t itemNumber; // from 1; 0 for the task object itself
        SkipReason reason;

        // The diagnostic line.
        std::string line() const;
    };

    std::vector<Task>& tasks() { return m_tasks; }
    // In the order their diagnostic lines are written.
    const std::vector<Skipped>& skipped() const { return m_skipped; }
    bool rootIsArray() const { return m_rootIsArray; }

    // The handler concept, names included.
    bool Null() { return value({}); }
    bool Bool(bool) { return value({}); }
    bool Int(int i) { return value(MemberValue::number(i)); }
    bool Uint(unsigned i) { return value(MemberValue::number(i)); }
    bool Int64(std::int64_t i) { return value(MemberValue::number(i)); }
    bool Uint64(std::uint64_t i) { return value(MemberValue::number(i)); }
    bool Double(double) { return value({}); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return value({}); }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        return value({MemberValue::String, 0, {text, length}});
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        noteKey(std::string_view(text, length));
        return true;
    }
    bool StartObject() { return value({MemberValue::Object, 0, {}}); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return value({MemberValue::Array, 0, {}}); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    // What an open container is to the reader.
    enum class Frame : std::uint8_t { TaskList, Task, Contents, Item, Para, Ignored };
    int open() const { return static_cast<int>(m_frames.size()); }
    void noteKey(std::string_view name);
    bool value(const MemberValue& json);
    Frame rootValue(const MemberValue& json);
    // A value inside an open container; for a container, what it is to the
    // reader.
    Frame elementValue(Frame container, const MemberValue& json);
    Frame taskValue(const MemberValue& json);
    Frame taskMemberValue(const MemberValue& json);
    Frame itemValue(const MemberValue& json);
    Frame itemMemberValue(const MemberValue& json);
    bool close();
    void closeItem();
    void itemSkipped(const SkipReason& reason);
    void closeTask();

    std::vector<Frame> m_frames; // the containers open around the next value
    // The member whose value comes next, in the open task object or item.
    std::optional<TaskMember> m_pendingTaskMember;
    std::optional<ItemMember> m_pendingItemMember;
    bool m_rootIsArray = false;
    std::size_t m_taskCount = 0;
    // Task objects do not nest in one another, nor items: one of each is
    // read at a time.
    bool m_taskOpen = false;
    int m_taskDepth = 0;
    TaskMembers m_task;
    std::size_t m_itemCount = 0;
    ItemMembers m_item;
    std::vector<Task> m_tasks;
    std::vector<Skipped> m_skipped;
};

} // namespace kovra
