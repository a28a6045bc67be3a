#include "till/jobs/PrintTaskDocument.h"

#include "platform/Codepage.h"
#include "platform/Diagnostics.h"
#include "till/jobs/TextPadding.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <optional>

namespace kovra {

namespace {

using JsonValue = rapidjson::Value;

constexpr std::size_t parameterSlotCount = 5;
// Real task objects nest four levels deep; far deeper nesting is garbage, and
// would only strain the recursive writer that re-serialises a task object.
constexpr int nestingLimit = 32;

constexpr unsigned char backslash = 0x5C;

bool isGbkLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

bool nestedDeeperThan(const JsonValue& value, int limit) {
    if (limit < 0)
        return true;
    if (value.IsObject())
        return std::any_of(value.MemberBegin(), value.MemberEnd(),
                           [&](const auto& member) { return nestedDeeperThan(member.value, limit - 1); });
    if (value.IsArray())
        return std::any_of(value.Begin(), value.End(),
                           [&](const JsonValue& element) { return nestedDeeperThan(element, limit - 1); });
    return false;
}

std::string_view stringOf(const JsonValue& value) {
    return {value.GetString(), value.GetStringLength()};
}

// A missing integer member reads as 0; one that is there must be an integer.
std::optional<int> readInteger(const JsonValue& object, const char* name, std::string& problem) {
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd())
        return 0;
    if (!member->value.IsInt()) {
        problem = std::string(name) + " is not an integer";
        return std::nullopt;
    }
    return member->value.GetInt();
}

const JsonValue* readString(const JsonValue& object, const char* name, std::string& problem) {
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) {
        problem = std::string(name) + " is missing or not a string";
        return nullptr;
    }
    return &member->value;
}

bool readParameters(const JsonValue& item, int paraLen, std::vector<int>& parameters, std::string& problem) {
    if (paraLen <= 0)
        return true;
    const auto para = item.FindMember("para");
    if (para == item.MemberEnd() || !para->value.IsArray() ||
        para->value.Size() < static_cast<unsigned>(paraLen)) {
        problem = "para does not hold paraLen (" + std::to_string(paraLen) + ") entries";
        return false;
    }
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(paraLen), parameterSlotCount);
    for (std::size_t k = 0; k < count; ++k) {
        const JsonValue& entry = para->value[static_cast<rapidjson::SizeType>(k)];
        if (!entry.IsInt()) {
            problem = "para entry " + std::to_string(k) + " is not an integer";
            return false;
        }
        parameters.push_back(entry.GetInt());
    }
    return true;
}

std::optional<TaskItem> readItem(const JsonValue& value, std::string& problem) {
    if (!value.IsObject()) {
        problem = "not an object";
        return std::nullopt;
    }
    TaskItem item;
    const std::optional<int> type = readInteger(value, "type", problem);
    const std::optional<int> remark = type ? readInteger(value, "remark", problem) : std::nullopt;
    const std::optional<int> paraLen = remark ? readInteger(value, "paraLen", problem) : std::nullopt;
    if (!paraLen)
        return std::nullopt;
    const JsonValue* content = readString(value, "content", problem);
    if (!content || !readParameters(value, *paraLen, item.parameters, problem))
        return std::nullopt;
    item.type = *type;
    item.remark = *remark;
    item.content = stringOf(*content);
    return item;
}

std::string compactJsonOf(const JsonValue& task) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    task.Accept(writer);
    return std::string(text.GetString(), text.GetSize());
}

class TaskReader {
public:
    explicit TaskReader(std::size_t taskNumber) : m_taskNumber(taskNumber) {}

    std::optional<PrintTask> read(const JsonValue& value) {
        std::string problem;
        std::optional<PrintTask> task = readHeader(value, problem);
        if (!task) {
            skipped("task object " + std::to_string(m_taskNumber), problem);
            return std::nullopt;
        }
        const auto contents = value.FindMember("contents");
        if (contents != value.MemberEnd())
            readContents(contents->value, *task);
        task->compactJson = compactJsonOf(value);
        return task;
    }

private:
    std::optional<PrintTask> readHeader(const JsonValue& value, std::string& problem) const {
        if (!value.IsObject()) {
            problem = "not an object";
            return std::nullopt;
        }
        if (nestedDeeperThan(value, nestingLimit)) {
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

std::string PrintTaskDocument::toAnsiJson(std::u16string_view document) {
    const std::string converted = Codepage::utf16ToAnsi(document);
    // A GBK character may end in the byte of '\', which the JSON reader would
    // take as an escape and so garble the text or reject the document. Written
    // as "\\" it reads back as that same one byte.
    std::string json;
    json.reserve(converted.size() + 16);
    for (std::size_t i = 0; i < converted.size(); ++i) {
        const auto byte = static_cast<unsigned char>(converted[i]);
        json.push_back(converted[i]);
        if (isGbkLeadByte(byte) && i + 1 < converted.size()) {
            json.push_back(converted[++i]);
            if (static_cast<unsigned char>(converted[i]) == backslash)
                json.push_back(static_cast<char>(backslash));
        }
    }
    return json;
}

std::vector<PrintTask> PrintTaskDocument::parse(std::string_view ansiJson) {
    rapidjson::Document document;
    // Iterative, so that a document of absurd nesting cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(ansiJson.data(), ansiJson.size());
    if (document.HasParseError()) {
        diagnostic("print-task", std::string("document skipped: not JSON (") +
                                     rapidjson::GetParseError_En(document.GetParseError()) + " at byte " +
                                     std::to_string(document.GetErrorOffset()) + ")");
        return {};
    }
    std::vector<PrintTask> tasks;
    if (document.IsArray()) {
        std::size_t taskNumber = 0;
        for (const JsonValue& value : document.GetArray())
            if (std::optional<PrintTask> task = TaskReader(++taskNumber).read(value))
                tasks.push_back(std::move(*task));
    } else if (std::optional<PrintTask> task = TaskReader(1).read(document)) {
        tasks.push_back(std::move(*task));
    }
    return tasks;
}

} // namespace kovra
