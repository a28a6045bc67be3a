#pragma once

#include "till/print-task-documents/PrintTask.h"

#include <cstddef>
#include <memory>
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
// alone. Of members that appear twice the first counts. Missing integer
// members read as 0; of a paraLen above the five parameter slots only five
// entries are read. Text that is not JSON is left out whole, with one line
// that says where it stops being JSON.
//
// The tasks are read in one pass over the text, without building a tree of
// it. The document keeps its text while its tasks run, so that the compact
// JSON the retry queue keeps is written only for a task that waits for a
// retry, not for every task that prints at once.
class PrintTaskDocument {
public:
    // The page's UTF-8 text in the printer's code page, ready to parse.
    static std::string toAnsiJson(std::string_view utf8Document);

    // The task objects of the document, in order, each with its compact JSON;
    // none when it is not JSON.
    static std::vector<PrintTask> parse(std::string_view ansiJson);

    // Reads the document; its tasks leave `compactJson` empty (see
    // compactJsonOf).
    explicit PrintTaskDocument(std::string ansiJson);
    ~PrintTaskDocument();
    PrintTaskDocument(const PrintTaskDocument&) = delete;
    PrintTaskDocument& operator=(const PrintTaskDocument&) = delete;

    const std::vector<PrintTask>& tasks() const { return m_tasks; }
    // The task object of tasks()[taskIndex] as compact JSON in the code page.
    std::string compactJsonOf(std::size_t taskIndex) const;

private:
    class Tree;

    // The text as the page or the queue handed it over: read again, into a
    // tree, only when a task's compact JSON is asked for.
    std::string m_text;
    std::vector<PrintTask> m_tasks;
    // Where each task object stands in the document: the position in the
    // root array, or 0 for a root object (parallel to m_tasks).
    std::vector<std::size_t> m_taskPositions;
    bool m_rootIsArray = false;
    mutable std::unique_ptr<Tree> m_tree;
};

} // namespace kovra
