#include "till/jobs/PrintTaskDocument.h"

#include "platform/Codepage.h"
#include "platform/Diagnostics.h"
#include "till/jobs/TextPadding.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace kovra {

namespace {

using JsonValue = rapidjson::Value;

constexpr std::size_t parameterSlotCount = 5;
// Real task objects nest four levels deep; far deeper nesting is garbage, and
// would only strain the recursive writer that re-serialises a task object.
constexpr int nestingLimit = 32;
// How deep the recursive parser may go (a few hundred bytes of stack a
// level) before the document is left to the iterative one.
constexpr int recursionLimit = 64;

// The document's bytes for the parser, read in place: the parser writes each
// string's decoded text over its JSON text, so that the tree's strings point
// into the document instead of being copied. Reads like rapidjson's memory
// stream, so that the same bytes parse to the same tree and the same errors:
// the NUL after the text (every std::string has one) reads as the end, which
// the parser never reads past, as does a NUL within the text; a UTF-8 byte
// order mark is skipped byte by byte.
class InPlaceStream {
public:
    using Ch = char;

    explicit InPlaceStream(std::string& text) : m_begin(text.data()), m_read(text.data()) {
        for (const unsigned char markByte : {0xEFu, 0xBBu, 0xBFu}) {
            if (static_cast<unsigned char>(Peek()) == markByte)
                Take();
        }
    }

    // The parser's stream concept, names included.
    Ch Peek() const { return *m_read; }
    Ch Take() { return *m_read++; }
    std::size_t Tell() const { return static_cast<std::size_t>(m_read - m_begin); }
    Ch* PutBegin() { return m_write = m_read; }
    void Put(Ch c) { *m_write++ = c; }
    void Flush() {}
    std::size_t PutEnd(Ch* begin) { return static_cast<std::size_t>(m_write - begin); }

private:
    char* m_begin;
    char* m_read;
    char* m_write = nullptr;
};

// Builds the tree and, as it goes, how deep each task object nests, so that
// no second walk over the tree is needed. A task object is the root, or an
// element of a root array; its own depth is 0.
class NestingRecorder {
public:
    static constexpr int unlimited = 0;

    // With a limit, the parse stops (as a handler error) at a container that
    // many levels deep.
    NestingRecorder(rapidjson::Document& tree, int openLimit) : m_tree(&tree), m_openLimit(openLimit) {}

    // The deepest value of each task object (or other root array element).
    std::vector<int> takeDeepestValues() { return std::move(m_deepest); }

    // The parser's handler concept, names included.
    bool Null() {
        value();
        return m_tree->Null();
    }
    bool Bool(bool b) {
        value();
        return m_tree->Bool(b);
    }
    bool Int(int i) {
        value();
        return m_tree->Int(i);
    }
    bool Uint(unsigned i) {
        value();
        return m_tree->Uint(i);
    }
    bool Int64(std::int64_t i) {
        value();
        return m_tree->Int64(i);
    }
    bool Uint64(std::uint64_t i) {
        value();
        return m_tree->Uint64(i);
    }
    bool Double(double d) {
        value();
        return m_tree->Double(d);
    }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        value();
        return m_tree->RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        value();
        return m_tree->String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        return m_tree->Key(text, length, copy);
    }
    bool StartObject() { return container(false) && m_tree->StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        --m_open;
        return m_tree->EndObject(count);
    }
    bool StartArray() { return container(true) && m_tree->StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        --m_open;
        return m_tree->EndArray(count);
    }

private:
    bool container(bool isArray) {
        if (m_openLimit != unlimited && m_open >= m_openLimit)
            return false;
        if (m_open == 0)
            m_taskDepth = isArray ? 1 : 0;
        value();
        ++m_open;
        return true;
    }

    void value() {
        if (m_open == m_taskDepth)
            m_deepest.push_back(0);
        else if (m_open > m_taskDepth)
            m_deepest.back() = std::max(m_deepest.back(), m_open - m_taskDepth);
    }

    rapidjson::Document* m_tree;
    int m_openLimit;
    int m_open = 0; // containers open around the next value
    int m_taskDepth = 0;
    std::vector<int> m_deepest;
};

std::string_view stringOf(const JsonValue& value) {
    return {value.GetString(), value.GetStringLength()};
}

// The first member of that name, as JSON readers take it; null when none.
const JsonValue* memberOf(const JsonValue& object, const char* name) {
    const auto member = object.FindMember(name);
    return member == object.MemberEnd() ? nullptr : &member->value;
}

// A missing integer member reads as 0; one that is there must be an integer.
std::optional<int> readInteger(const JsonValue* member, const char* name, std::string& problem) {
    if (!member)
        return 0;
    if (!member->IsInt()) {
        problem = std::string(name) + " is not an integer";
        return std::nullopt;
    }
    return member->GetInt();
}

std::optional<int> readInteger(const JsonValue& object, const char* name, std::string& problem) {
    return readInteger(memberOf(object, name), name, problem);
}

const JsonValue* readString(const JsonValue* member, const char* name, std::string& problem) {
    if (!member || !member->IsString()) {
        problem = std::string(name) + " is missing or not a string";
        return nullptr;
    }
    return member;
}

const JsonValue* readString(const JsonValue& object, const char* name, std::string& problem) {
    return readString(memberOf(object, name), name, problem);
}

bool readParameters(const JsonValue* para, int paraLen, std::vector<int>& parameters, std::string& problem) {
    if (paraLen <= 0)
        return true;
    if (!para || !para->IsArray() || para->Size() < static_cast<unsigned>(paraLen)) {
        problem = "para does not hold paraLen (" + std::to_string(paraLen) + ") entries";
        return false;
    }
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(paraLen), parameterSlotCount);
    parameters.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const JsonValue& entry = (*para)[static_cast<rapidjson::SizeType>(k)];
        if (!entry.IsInt()) {
            problem = "para entry " + std::to_string(k) + " is not an integer";
            return false;
        }
        parameters.push_back(entry.GetInt());
    }
    return true;
}

// The members an item is read from, found in one pass over its members (a
// receipt has dozens of items), each the first of its name.
struct ItemMembers {
    const JsonValue* type = nullptr;
    const JsonValue* remark = nullptr;
    const JsonValue* paraLen = nullptr;
    const JsonValue* content = nullptr;
    const JsonValue* para = nullptr;

    explicit ItemMembers(const JsonValue& item) {
        for (const auto& member : item.GetObject()) {
            const JsonValue** slot = slotOf(stringOf(member.name));
            if (slot && !*slot)
                *slot = &member.value;
        }
    }

private:
    const JsonValue** slotOf(std::string_view name) {
        if (name == "type")
            return &type;
        if (name == "remark")
            return &remark;
        if (name == "paraLen")
            return &paraLen;
        if (name == "content")
            return &content;
        if (name == "para")
            return &para;
        return nullptr;
    }
};

std::optional<TaskItem> readItem(const JsonValue& value, std::string& problem) {
    if (!value.IsObject()) {
        problem = "not an object";
        return std::nullopt;
    }
    TaskItem item;
    const ItemMembers members(value);
    const std::optional<int> type = readInteger(members.type, "type", problem);
    const std::optional<int> remark = type ? readInteger(members.remark, "remark", problem) : std::nullopt;
    const std::optional<int> paraLen =
        remark ? readInteger(members.paraLen, "paraLen", problem) : std::nullopt;
    if (!paraLen)
        return std::nullopt;
    const JsonValue* content = readString(members.content, "content", problem);
    if (!content || !readParameters(members.para, *paraLen, item.parameters, problem))
        return std::nullopt;
    item.type = *type;
    item.remark = *remark;
    item.content = stringOf(*content);
    return item;
}

// Parses the text in place into the tree, through the recorder.
template <unsigned parseFlags>
rapidjson::ParseResult parseTree(std::string& text, rapidjson::Document& tree, NestingRecorder& recorder) {
    InPlaceStream stream(text);
    rapidjson::ParseResult result;
    auto parseInto = [&](rapidjson::Document&) {
        rapidjson::Reader reader;
        result = reader.Parse<parseFlags | rapidjson::kParseInsituFlag>(stream, recorder);
        return !result.IsError();
    };
    tree.Populate(parseInto);
    return result;
}

class TaskReader {
public:
    explicit TaskReader(std::size_t taskNumber) : m_taskNumber(taskNumber) {}

    std::optional<PrintTask> read(const JsonValue& value, int deepestValue) {
        std::string problem;
        std::optional<PrintTask> task = readHeader(value, deepestValue, problem);
        if (!task) {
            skipped("task object " + std::to_string(m_taskNumber), problem);
            return std::nullopt;
        }
        const auto contents = value.FindMember("contents");
        if (contents != value.MemberEnd())
            readContents(contents->value, *task);
        return task;
    }

private:
    std::optional<PrintTask> readHeader(const JsonValue& value, int deepestValue,
                                        std::string& problem) const {
        if (!value.IsObject()) {
            problem = "not an object";
            return std::nullopt;
        }
        if (deepestValue > nestingLimit) {
            problem = "nested more than " + std::to_string(nestingLimit) + " levels deep";
            return std::nullopt;
        }
        const JsonValue* name = readString(value, "printerName", problem);
        const JsonValue* address = name ? readString(value, "ipaddress", problem) : nullptr;
        const JsonValue* model = address ? readString(value, "printerModel", problem) : nullptr;
        if (!model)
            return std::nullopt;
        const std::optional<int> type = readInteger(value, "printerType", problem);
        const std::optional<int> width = type ? readInteger(value, "printerWidth", problem) : std::nullopt;
        const std::optional<int> flag = width ? readInteger(value, "printerFlag", problem) : std::nullopt;
        if (!flag)
            return std::nullopt;
        // A negative width leaves aligned text no room, which is harmless; an
        // absurd one would size the padding of every aligned line.
        if (*width > TextPadding::maxLineWidth) {
            problem = "printerWidth " + std::to_string(*width) + " is wider than any printer (at most " +
                      std::to_string(TextPadding::maxLineWidth) + ")";
            return std::nullopt;
        }
        const auto contents = value.FindMember("contents");
        if (contents != value.MemberEnd() && !contents->value.IsArray()) {
            problem = "contents is not an array";
            return std::nullopt;
        }
        PrintTask task;
        task.printerName = Codepage::ansiToUtf16(stringOf(*name));
        task.address = Codepage::ansiToUtf16(stringOf(*address));
        task.printerModel = Codepage::ansiToUtf16(stringOf(*model));
        task.printerType = *type;
        task.printerWidth = *width;
        task.printerFlag = *flag;
        return task;
    }

    void readContents(const JsonValue& contents, PrintTask& task) const {
        task.contents.reserve(contents.Size());
        std::size_t itemNumber = 0;
        for (const JsonValue& value : contents.GetArray()) {
            ++itemNumber;
            std::string problem;
            if (std::optional<TaskItem> item = readItem(value, problem))
                task.contents.push_back(std::move(*item));
            else
                skipped("item " + std::to_string(itemNumber) + " of task object " +
                            std::to_string(m_taskNumber),
                        problem);
        }
    }

    static void skipped(const std::string& what, const std::string& problem) {
        diagnostic("print-task", what + " skipped: " + problem);
    }

    std::size_t m_taskNumber;
};

} // namespace

std::string PrintTaskDocument::toAnsiJson(std::string_view utf8Document) {
    return Codepage::utf8ToAnsiJson(utf8Document);
}

std::string PrintTaskDocument::toAnsiJson(std::u16string_view document) {
    return toAnsiJson(Codepage::utf16ToUtf8(document));
}

PrintTaskDocument::PrintTaskDocument(std::string ansiJson) : m_text(std::move(ansiJson)) {
    std::vector<int> deepestValues;
    if (readTree(deepestValues))
        readTasks(deepestValues);
}

bool PrintTaskDocument::readTree(std::vector<int>& deepestValues) {
    // The recursive parser is the quick one, and a receipt nests four levels
    // deep; it is stopped before the nesting could strain the stack. Anything
    // it does not take (nesting that deep, or text that is not JSON) is read
    // again from the untouched text by the iterative parser, whose answer
    // (tree or error) is the one that counts.
    std::string untouched = m_text;
    NestingRecorder quick(m_tree, recursionLimit);
    if (!parseTree<rapidjson::kParseDefaultFlags>(m_text, m_tree, quick).IsError()) {
        deepestValues = quick.takeDeepestValues();
        return true;
    }
    m_text = std::move(untouched);
    NestingRecorder thorough(m_tree, NestingRecorder::unlimited);
    const rapidjson::ParseResult result = parseTree<rapidjson::kParseIterativeFlag>(m_text, m_tree, thorough);
    if (result.IsError()) {
        diagnostic("print-task", std::string("document skipped: not JSON (") +
                                     rapidjson::GetParseError_En(result.Code()) + " at byte " +
                                     std::to_string(result.Offset()) + ")");
        return false;
    }
    deepestValues = thorough.takeDeepestValues();
    return true;
}

void PrintTaskDocument::readTasks(const std::vector<int>& deepestValues) {
    auto readTask = [&](const JsonValue& value, std::size_t taskNumber) {
        if (std::optional<PrintTask> task =
                TaskReader(taskNumber).read(value, deepestValues[taskNumber - 1])) {
            m_tasks.push_back(std::move(*task));
            m_taskValues.push_back(&value);
        }
    };
    if (m_tree.IsArray()) {
        std::size_t taskNumber = 0;
        for (const JsonValue& value : m_tree.GetArray())
            readTask(value, ++taskNumber);
    } else {
        readTask(m_tree, 1);
    }
}

std::string PrintTaskDocument::compactJsonOf(std::size_t taskIndex) const {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    m_taskValues.at(taskIndex)->Accept(writer);
    return std::string(text.GetString(), text.GetSize());
}

std::vector<PrintTask> PrintTaskDocument::parse(std::string_view ansiJson) {
    const PrintTaskDocument document{std::string(ansiJson)};
    std::vector<PrintTask> tasks = document.tasks();
    for (std::size_t i = 0; i < tasks.size(); ++i)
        tasks[i].compactJson = document.compactJsonOf(i);
    return tasks;
}

} // namespace kovra
