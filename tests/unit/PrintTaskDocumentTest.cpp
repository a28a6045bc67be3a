/*
 * Checks how a JSON document becomes PrintTask values and what is reported about the parts that
 * cannot be used. A document in UTF-8 goes through toAnsiJson, which turns its characters into GBK
 * bytes, and then through parse; text that is plain ASCII or already GBK, such as a task's
 * compactJson, can go to parse alone. Problems are written to stderr while the usable tasks are
 * still returned, so tests that care about the messages go through parseCapturing. The tests share
 * no state.
 */
#include "till/print-task-documents/PrintTaskDocument.h"

#include "tests/fixtures/Hex.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kovra {
namespace {

using test::hex;

// The capture spans both steps, so a line written during the conversion would count too.
// GoogleTest allows one stderr capture at a time, so a caller must not have its own open.
// `diagnostics` is overwritten, not appended to.
std::vector<PrintTask> parseCapturing(std::string_view document, std::string& diagnostics) {
    testing::internal::CaptureStderr();
    std::vector<PrintTask> tasks = PrintTaskDocument::parse(PrintTaskDocument::toAnsiJson(document));
    diagnostics = testing::internal::GetCapturedStderr();
    return tasks;
}

// Counts line ends, not lines: a last line without its '\n' is left out, and empty text gives 0.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Two encodings meet in the result: printerName comes back as UTF-8, while an item's content keeps
// the GBK bytes that go to the printer.
TEST(PrintTaskDocumentTest, ReadsATaskObjectInThePrintersCodePage) {
    std::string diagnostics;
    const auto tasks =
        parseCapturing(R"({"printerName":"厨房","ipaddress":"127.0.0.1","printerType":2,"printerModel":"",
             "printerWidth":32,"printerFlag":1,
             "contents":[{"type":0,"content":"中文","remark":9,"paraLen":2,"para":[1,2,3]},
                         {"type":1,"content":"","remark":1}]})",
                       diagnostics);
    EXPECT_EQ(diagnostics, "");
    ASSERT_EQ(tasks.size(), 1u);
    const PrintTask& task = tasks[0];
    EXPECT_EQ(task.printerName, "厨房");
    EXPECT_EQ(task.address, "127.0.0.1");
    EXPECT_EQ(task.printerModel, "");
    EXPECT_EQ(task.printerType, 2);
    EXPECT_EQ(task.printerWidth, 32);
    EXPECT_EQ(task.printerFlag, 1);
    ASSERT_EQ(task.contents.size(), 2u);
    EXPECT_EQ(hex(task.contents[0].content), "D6 D0 CE C4");
    EXPECT_EQ(task.contents[0].remark, 9);
    // paraLen cuts the list: 2 with a para of [1,2,3] gives {1, 2}, and the surplus 3 is no error,
    // as the empty diagnostics show.
    EXPECT_EQ(task.contents[0].parameters, (std::vector<int>{1, 2}));
    EXPECT_EQ(task.contents[1].type, TaskItem::Command);
    EXPECT_TRUE(task.contents[1].parameters.empty());
}

// Absent differs from wrong: without printerType the task reads 0, while the string "2" in its
// place drops the whole task (see the malformed cases below).
TEST(PrintTaskDocumentTest, MissingIntegersAndContentsReadAsZeroAndEmpty) {
    const auto tasks = PrintTaskDocument::parse(R"({"printerName":"P","ipaddress":"","printerModel":"M"})");
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].printerType, 0);
    EXPECT_EQ(tasks[0].printerWidth, 0);
    EXPECT_TRUE(tasks[0].contents.empty());
}

TEST(PrintTaskDocumentTest, UnicodeEscapesBecomeUtf8Bytes) {
    const auto tasks = PrintTaskDocument::parse(
        R"({"printerName":"P","ipaddress":"","printerModel":"","contents":[{"type":0,"content":"\u4e2d"}]})");
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(hex(tasks[0].contents[0].content), "E4 B8 AD");
}

TEST(PrintTaskDocumentTest, GbkCharactersEndingInTheBackslashByteStayIntact) {
    // 乗 is 81 5C in GBK; its second byte must not start an escape ("\n").
    std::string diagnostics;
    // 乗 stands last in both strings, so a 5C taken for the start of an escape would also swallow
    // the closing quote and break the whole document.
    const auto tasks = parseCapturing(
        R"({"printerName":"乗","ipaddress":"","printerModel":"","contents":[{"type":0,"content":"乗n乗"}]})",
        diagnostics);
    EXPECT_EQ(diagnostics, "");
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].printerName, "乗");
    ASSERT_EQ(tasks[0].contents.size(), 1u);
    // 81 5C, then 6E for the plain n, then 81 5C; a misread escape would have put 0A in place of
    // 5C 6E.
    EXPECT_EQ(hex(tasks[0].contents[0].content), "81 5C 6E 81 5C");
}

// compactJson covers one task object, not the document: the array around it and the loose white
// space disappear, while the additional member `extra` is kept with its values.
TEST(PrintTaskDocumentTest, CompactJsonRoundTripsToTheSameTask) {
    const auto tasks = PrintTaskDocument::parse(PrintTaskDocument::toAnsiJson(
        "[ {\"printerName\" : \"乗 P\",\n \"ipaddress\":\"\", \"printerModel\":\"58T\", \"extra\" : [1, "
        "2.5, null],"
        " \"contents\":[{\"type\":0, \"content\":\"中\\\\ \\u00e9 \\t\"}]} ]"));
    ASSERT_EQ(tasks.size(), 1u);
    const std::string& json = tasks[0].compactJson;
    // Members in document order, no white space, GBK bytes as they are (a
    // backslash byte escaped, as JSON requires).
    EXPECT_EQ(
        json,
        "{\"printerName\":\"\x81\\\\ P\",\"ipaddress\":\"\",\"printerModel\":\"58T\","
        "\"extra\":[1,2.5,null],\"contents\":[{\"type\":0,\"content\":\"\xD6\xD0\\\\ \xC3\xA9 \\t\"}]}");
    // The text is already GBK with its backslash bytes doubled, so it goes straight to parse;
    // toAnsiJson expects UTF-8.
    const auto again = PrintTaskDocument::parse(json);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].printerName, tasks[0].printerName);
    EXPECT_EQ(again[0].contents[0].content, tasks[0].contents[0].content);
    EXPECT_EQ(hex(again[0].contents[0].content), "D6 D0 5C 20 C3 A9 20 09");
    // Writing and reading again must change nothing, or a task stored and reread several times
    // would gather backslashes.
    EXPECT_EQ(again[0].compactJson, json);
}

TEST(PrintTaskDocumentTest, MalformedPartsAreLeftOutWithOneLineEach) {
    const std::string good = R"({"printerName":"P","ipaddress":"","printerModel":"","contents":[]})";
    struct Case {
        std::string document;
        std::size_t tasks; // task objects kept
        std::size_t items; // items kept in the first task kept
    };
    // Each row has a single defect, hence a single line on stderr. The loss depends on where the
    // defect sits: text that is not JSON loses the document, a bad member loses its task
    // (`contents` of the wrong type included), and a bad entry inside `contents` loses that entry
    // alone. So {"type":0} followed by a complete item leaves 1 task with 1 item.
    const Case cases[] = {
        {"{\"printerName\":", 0, 0},
        {"[1, " + good + "]", 1, 0},
        {"[{\"ipaddress\":\"\",\"printerModel\":\"\"}, " + good + "]", 1, 0},
        {R"([{"printerName":5,"ipaddress":"","printerModel":""}])", 0, 0},
        {R"({"printerName":"P","printerModel":""})", 0, 0},
        {R"({"printerName":"P","ipaddress":"","printerModel":"","printerType":"2"})", 0, 0},
        {R"({"printerName":"P","ipaddress":"","printerModel":"","printerWidth":2.5})", 0, 0},
        {R"({"printerName":"P","ipaddress":"","printerModel":"","contents":{}})", 0, 0},
        {R"({"printerName":"P","ipaddress":"","printerModel":"","contents":[{"type":0},{"type":0,"content":""}]})",
         1, 1},
        {R"({"printerName":"P","ipaddress":"","printerModel":"","contents":[{"type":1,"content":"","paraLen":3,"para":[1,2]}]})",
         1, 0},
        {R"({"printerName":"P","ipaddress":"","printerModel":"","contents":[{"type":1,"content":"","paraLen":1}]})",
         1, 0},
        {R"({"printerName":"P","ipaddress":"","printerModel":"","contents":[{"type":1,"content":"","paraLen":1,"para":["1"]}]})",
         1, 0},
        {R"({"printerName":"P","ipaddress":"","printerModel":"","contents":[{"type":1,"content":"","remark":1.5}]})",
         1, 0},
        {R"({"printerName":"P","ipaddress":"","printerModel":"","contents":["x",{"type":1,"content":""}]})",
         1, 1},
        {R"({"printerName":"P","ipaddress":"","printerModel":"","x":)" + std::string(40, '[') +
             std::string(40, ']') + "}",
         0, 0},
    };
    for (const Case& c : cases) {
        // A failure in any round points at the same source line; the trace tells which document
        // was being read.
        SCOPED_TRACE(PrintTaskDocument::toAnsiJson(c.document));
        std::string diagnostics;
        const auto tasks = parseCapturing(c.document, diagnostics);
        ASSERT_EQ(tasks.size(), c.tasks);
        // Rows that keep no task have no element to index, so their item count is not compared.
        if (!tasks.empty()) {
            EXPECT_EQ(tasks[0].contents.size(), c.items);
        }
        EXPECT_EQ(lineCount(diagnostics), 1u) << diagnostics;
        // rfind from position 0 can match only at the very start, so a result of 0 means that the
        // prefix is there.
        EXPECT_EQ(diagnostics.rfind("print-task: ", 0), 0u) << diagnostics;
    }
}

TEST(PrintTaskDocumentTest, APrinterWidthWiderThanAnyPaperLeavesTheTaskOut) {
    // The width is pasted in as bare number text. In quotes it would be a string, and the task
    // would be dropped for its type instead.
    const auto withWidth = [](const std::string& width) {
        return R"({"printerName":"P","ipaddress":"","printerModel":"","printerWidth":)" + width +
               R"(,"contents":[{"type":0,"content":"A","remark":4}]})";
    };
    // The limit works upwards only: 576 is the last width kept, and 0 and -1 pass unchanged, so
    // code that uses a task cannot count on a positive width.
    for (const char* kept : {"576", "48", "0", "-1"}) {
        std::string diagnostics;
        const auto tasks = parseCapturing(withWidth(kept), diagnostics);
        ASSERT_EQ(tasks.size(), 1u) << kept;
        EXPECT_EQ(std::to_string(tasks[0].printerWidth), kept);
        EXPECT_EQ(diagnostics, "");
    }
    // 577 is the first width refused. 2147483647, the largest 32-bit int, must still be read as a
    // number and reported with its own value.
    for (const char* leftOut : {"577", "2147483647"}) {
        std::string diagnostics;
        EXPECT_TRUE(parseCapturing(withWidth(leftOut), diagnostics).empty()) << leftOut;
        EXPECT_EQ(diagnostics, std::string("print-task: task object 1 skipped: printerWidth ") + leftOut +
                                   " is wider than any printer (at most 576)\n");
    }
}

TEST(PrintTaskDocumentTest, ReadsAtMostFiveParameters) {
    std::string diagnostics;
    // paraLen 7 is cut to 5 and later entries are not looked at: "x" in sixth place raises no
    // complaint, although a string among the entries that are read drops the item, as ["1"] does
    // above.
    const auto tasks = parseCapturing(
        R"({"printerName":"P","ipaddress":"","printerModel":"","contents":[{"type":1,"content":"","paraLen":7,"para":[1,2,3,4,5,"x",7]}]})",
        diagnostics);
    EXPECT_EQ(diagnostics, "");
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].contents.at(0).parameters, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(PrintTaskDocumentTest, ATaskObjectMayNestThirtyTwoLevelsBelowItself) {
    // `levels` containers below the task object, around a number.
    const auto task = [](int levels, bool arrays) {
        std::string nested;
        // Runs levels - 1 times because the number is the innermost level itself: 3 levels of
        // arrays give [[1]], and 1 level gives a bare 1.
        for (int k = 0; k < levels - 1; ++k)
            nested += arrays ? "[" : "{\"k\":";
        nested += "1";
        for (int k = 0; k < levels - 1; ++k)
            nested += arrays ? "]" : "}";
        return R"({"printerName":"P","ipaddress":"","printerModel":"","x":)" + nested + "}";
    };
    struct Case {
        int levels; // of the task object's deepest value
        bool arrays;
        bool kept;
    };
    // Arrays and objects share one limit: 32 is the last depth kept and 33 the first refused.
    const Case cases[] = {
        {32, true, true},   {33, true, false},  {32, false, true},
        {33, false, false}, {100, true, false}, // deeper than the quick parser goes
    };
    for (const Case& c : cases) {
        // An array around the tasks must not count towards a task's depth, so the same limit holds
        // in both places. Second place also shows that the message numbers the task objects from
        // 1.
        for (const bool inArray : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.levels << " levels of " << (c.arrays ? "arrays" : "objects")
                                            << (inArray ? ", second task of an array" : ""));
            const std::string good = task(1, true);
            const std::string document =
                inArray ? "[" + good + "," + task(c.levels, c.arrays) + "]" : task(c.levels, c.arrays);
            std::string diagnostics;
            const auto tasks = parseCapturing(document, diagnostics);
            // The good first task adds one in an array, the tested task adds one if kept: 33
            // levels in second place give 1 + 0.
            EXPECT_EQ(tasks.size(), (inArray ? 1u : 0u) + (c.kept ? 1u : 0u));
            EXPECT_EQ(diagnostics, c.kept ? ""
                                          : "print-task: task object " + std::string(inArray ? "2" : "1") +
                                                " skipped: nested more than 32 levels deep\n");
        }
    }
}

TEST(PrintTaskDocumentTest, NotJsonIsReportedWhereverItStops) {
    // However deep the reading has gone when the text stops being JSON.
    struct Case {
        std::string document;
        const char* diagnostic;
    };
    // Offsets count bytes from 0. In the third row the brackets fill bytes 0 to 99, "1" is 100,
    // "," is 101 and the offending "}" is 102. That row is also nested far beyond 32 levels, yet
    // it must be reported as not JSON, not as too deep.
    const Case cases[] = {
        {"[1,", "print-task: document skipped: not JSON (Invalid value. at byte 3)\n"},
        {"{\"a\":1",
         "print-task: document skipped: not JSON (Missing a comma or '}' after an object member. at "
         "byte 6)\n"},
        {std::string(100, '[') + "1,}",
         "print-task: document skipped: not JSON (Invalid value. at byte 102)\n"},
        {"[] []", "print-task: document skipped: not JSON (The document root must not be followed by other "
                  "values. at byte 3)\n"},
        // JSON wants control characters in strings escaped, these too.
        {"[\"a\x1e\"]",
         "print-task: document skipped: not JSON (Invalid escape character in string. at byte 3)\n"},
    };
    for (const Case& c : cases) {
        std::string diagnostics;
        EXPECT_TRUE(parseCapturing(c.document, diagnostics).empty());
        EXPECT_EQ(diagnostics, c.diagnostic);
    }
}

TEST(PrintTaskDocumentTest, AbsurdNestingIsRejectedWithoutExhaustingTheStack) {
    std::string diagnostics;
    // The brackets balance, so depth is the only thing wrong. A reader that recursed once per
    // level would need 200000 nested calls. Just the number of lines is checked here, not their
    // wording.
    const auto tasks = parseCapturing(std::string(200000, '[') + std::string(200000, ']'), diagnostics);
    EXPECT_TRUE(tasks.empty());
    EXPECT_EQ(lineCount(diagnostics), 1u);
}

} // namespace
} // namespace kovra
