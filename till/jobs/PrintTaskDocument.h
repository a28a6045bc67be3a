#pragma once

#include "till/jobs/PrintTask.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Reads print task documents: JSON whose root is one task object or an array
// of them. The text is read in the printer's code page, so the string values
// are already printer bytes.
//
// A malformed part is left out with one diagnostic line and the rest is
// kept: a task object without its string members printerName, ipaddress and
// printerModel, with a member of the wrong type, a printerWidth wider than
// any printer's line (TextPadding::maxLineWidth) or nested absurdly deep is
// left out whole; an item without a string `content`, with a `para` that does
// not hold paraLen integers, or with a member of the wrong type is left out
// alone. Missing integer members read as 0; of a paraLen above the five
// parameter slots only five entries are read.
//
// The document keeps its text and parsed tree while its tasks run, so that
// the compact JSON the retry queue keeps is written only for a task that
// waits for a retry, not for every task that prints at once.
class PrintTaskDocument {
public:
    // The page's UTF-8 text in the printer's code page, ready to parse.
    static std::string toAnsiJson(std::string_view utf8Document);
    static std::string toAnsiJson(std::u16string_view document);

    // The task objects of the document, in order, each with its compact JSON;
    // none when it is not JSON.
    static std::vector<PrintTask> parse(std::string_view ansiJson);

    // Reads the document; its tasks leave `compactJson` empty (see
    // compactJsonOf).
    explicit PrintTaskDocument(std::string ansiJson);
    PrintTaskDocument(const PrintTaskDocument&) = delete;
    PrintTaskDocument& operator=(const PrintTaskDocument&) = delete;

    const std::vector<PrintTask>& tasks() const { return m_tasks; }
    // The task object of tasks()[taskIndex] as compact JSON in the code page.
    std::string compactJsonOf(std::size_t taskIndex) const;

private:
    // False, with one diagnostic line, when the text is not JSON.
    bool readTree(std::vector<int>& deepestValues);
    void readTasks(const std::vector<int>& deepestValues);

    // A receipt's tree fits in this, so that reading one asks the heap for
    // no block of the tree's own; a larger document's tree goes on in blocks
    // from the heap.
    static constexpr std::size_t firstTreeBlockSize = 16 * 1024;

    // The parsed tree's strings point into this text, which the parser
    // rewrote in place (escapes decoded), so it lives as long as the tree.
    std::string m_text;
    alignas(8) char m_firstTreeBlock[firstTreeBlockSize];
    rapidjson::MemoryPoolAllocator<> m_treeAllocator{m_firstTreeBlock, sizeof m_firstTreeBlock};
    rapidjson::Document m_tree{&m_treeAllocator};
    std::vector<PrintTask> m_tasks;
    std::vector<const rapidjson::Value*> m_taskValues; // parallel to m_tasks
};

} // namespace kovra
