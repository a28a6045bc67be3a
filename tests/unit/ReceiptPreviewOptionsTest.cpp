#include "till/preview/ReceiptPreviewOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra::preview {
namespace {

TEST(ReceiptPreviewOptionsTest, CommandLines) {
    struct Case {
        std::vector<const char*> arguments;
        const char* error; // empty when usable
        const char* input;
        const char* output;
        int paperDots;
        bool text;
    } const cases[] = {
        {{"in.bin"}, "", "in.bin", "", 576, true},
        {{"in.bin", "-o", "out.png"}, "", "in.bin", "out.png", 576, false},
        {{"-o", "out.png", "--text", "in.bin"}, "", "in.bin", "out.png", 576, true},
        {{"in.bin", "--width", "384"}, "", "in.bin", "", 384, true},
        {{"in.bin", "--width", "58mm"}, "", "in.bin", "", 384, true},
        {{"-", "--width", "80mm"}, "", "-", "", 576, true},
        {{"in.bin", "--width", "500"}, "paper width must be 576 or 384 dots", "in.bin", "", 0, true},
        {{"in.bin", "--width"}, "unexpected argument: --width", "in.bin", "", 576, true},
        {{}, "no input file", "", "", 576, true},
        {{"a.bin", "b.bin"}, "unexpected argument: b.bin", "a.bin", "", 576, true},
        {{"in.bin", "--pages"}, "--pages needs -o OUT.png", "in.bin", "", 576, true},
        {{"in.bin", "-x"}, "unexpected argument: -x", "in.bin", "", 576, true},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"kovra-receipt-preview"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const ParsedOptions parsed = parseReceiptPreviewOptions(static_cast<int>(argv.size()), argv.data());
        const std::string line = testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.error, c.error) << line;
        EXPECT_EQ(parsed.options.inputPath, c.input) << line;
        EXPECT_EQ(parsed.options.outputPath, c.output) << line;
        EXPECT_EQ(parsed.options.paperDots, c.paperDots) << line;
        EXPECT_EQ(parsed.options.text, c.text) << line;
    }
}

TEST(ReceiptPreviewOptionsTest, PagePathsNumberTheOutputFile) {
    EXPECT_EQ(pagePath("out.png", 2), "out-2.png");
    EXPECT_EQ(pagePath("dir.v1/out", 1), "dir.v1/out-1");
    EXPECT_EQ(pagePath("/tmp/a.b/c.png", 10), "/tmp/a.b/c-10.png");
}

} // namespace
} // namespace kovra::preview
