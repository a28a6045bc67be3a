#include "till/print-task-documents/PrintTaskDocument.h"

#include "platform/system/Diagnostics.h"
#include "platform/text/Codepage.h"
#include "till/print-task-documents/PlainJsonReader.h"
#include "till/print-task-documents/TaskObjectCollector.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <optional>
#include <utility>

namespace kovra {

namespace {

// A UTF-8 byte order mark is skipped, byte by byte as far as it matches.
std::size_t byteOrderMarkLength(std::string_view text) {
    std::size_t length = 0;
    for (const unsigned char markByte : {0xEFu, 0xBBu, 0xBFu}) {
        if (length < text.size() && static_cast<unsigned char>(text[length]) == markByte)
            ++length;
    }
    return length;
}

// Both readers read a copy of the text in place: each string's unescaped
// bytes are written over its JSON text, so that strings are not copied
// again.
bool readPlainJson(const std::string& text, TaskObjectCollector& collector) {
    std::string workingCopy = text;
    const std::size_t markLength = byteOrderMarkLength(text);
    return PlainJsonReader(workingCopy.data() + markLength, workingCopy.size() - markLength, collector)
        .read();
}

rapidjson::ParseResult readAnyJson(const std::string& text, TaskObjectCollector& collector) {
    std::string workingCopy = text;
    const std::size_t markLength = byteOrderMarkLength(text);
    rapidjson::InsituStringStream stream(workingCopy.data() + markLength);
    rapidjson::Reader reader;
    rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag>(stream, collector);
    if (result.IsError())
        result.Set(result.Code(), result.Offset() + markLength);
    return result;
}

} // namespace

// The whole document as a tree, for writing task objects back as JSON.
class PrintTaskDocument::Tree {
public:
    explicit Tree(const std::string& text) {
        m_tree.Parse<rapidjson::kParseIterativeFlag>(text.c_str() + byteOrderMarkLength(text));
    }

    const rapidjson::Value& at(bool rootIsArray, std::size_t position) const {
        return rootIsArray ? m_tree[static_cast<rapidjson::SizeType>(position)] : m_tree;
    }

private:
    rapidjson::Document m_tree;
};

std::string PrintTaskDocument::toAnsiJson(std::string_view utf8Document) {
    return Codepage::toGbkJson(utf8Document);
}

PrintTaskDocument::PrintTaskDocument(std::string ansiJson) : m_text(std::move(ansiJson)) {
    // Pages write plain JSON, which the quick reader takes. Anything it does
    // not take (text that is not JSON, or JSON of a rarer kind) is read again
    // by the general reader, whose answer (tasks or error) is the one that
    // counts; it is iterative, so no nesting strains the stack.
    std::optional<TaskObjectCollector> collector(std::in_place);
    if (!readPlainJson(m_text, *collector)) {
        collector.emplace();
        const rapidjson::ParseResult result = readAnyJson(m_text, *collector);
        if (result.IsError()) {
            diagnostic("print-task", std::string("document skipped: not JSON (") +
                                         rapidjson::GetParseError_En(result.Code()) + " at byte " +
                                         std::to_string(result.Offset()) + ")");
            return;
        }
    }
    for (const TaskObjectCollector::Skipped& skipped : collector->skipped())
        diagnostic("print-task", skipped.line());
    m_rootIsArray = collector->rootIsArray();
    m_tasks.reserve(collector->tasks().size());
    m_taskPositions.reserve(collector->tasks().size());
    for (TaskObjectCollector::Task& read : collector->tasks()) {
        m_tasks.push_back(std::move(read.task));
        m_taskPositions.push_back(read.position);
    }
}

PrintTaskDocument::~PrintTaskDocument() = default;

std::string PrintTaskDocument::compactJsonOf(std::size_t taskIndex) const {
    if (!m_tree)
        m_tree = std::make_unique<Tree>(m_text);
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    m_tree->at(m_rootIsArray, m_taskPositions.at(taskIndex)).Accept(writer);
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
