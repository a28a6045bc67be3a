/*
 * Checks what surrounds a preview run: turning a command line into options or an error message,
 * finding the paper width in a printer model's profile, and naming one output file per page.
 * Parsing reports an error next to the options read so far, so the cases compare both. The profile
 * checks use short texts first and then the shipped files, so an edit to those can fail here as
 * well.
 */
#include "till/preview/ReceiptPreviewOptions.h"

#include "till/preview/ModelPaperWidth.h"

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
        // A refused width leaves 0 here, while a missing one leaves the default of 576. A model
        // name does not change the value, since its width is looked up separately from the
        // profile.
        int paperDots;
        // Text is the default output. Naming a picture with -o turns it off unless --text asks for
        // both.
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
        {{"in.bin", "--model", "58T"}, "", "in.bin", "", 576, true},
        {{"in.bin", "--model", "58T", "--width", "384"},
         "--width and --model both give the paper width",
         "in.bin",
         "",
         384,
         true},
        {{"in.bin", "--model", "../58T"},
         "model name must not leave the dev folder",
         "in.bin",
         "",
         576,
         true},
    };
    for (const Case& c : cases) {
        // The first element stands for the program name, as in main, and is not parsed as an
        // argument.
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

TEST(ReceiptPreviewOptionsTest, ModelProfilesGiveThePaperWidth) {
    EXPECT_EQ(modelProfilePath("58T"), "dev/58T.ini");
    EXPECT_EQ(modelProfilePath(""), "dev/normal.ini");
    // A name that starts with a dot or holds a slash gives no path, so a model name cannot reach
    // outside the dev folder. An empty name is no error and means the normal profile.
    EXPECT_EQ(modelProfilePath(".hidden"), std::nullopt);
    EXPECT_EQ(modelProfilePath("a/b"), std::nullopt);
    const struct {
        const char* profile;
        // 0 means the profile gives no usable width, whether the value is not an accepted one or
        // the paper section is absent. Section and key names match in either case, and 80mm is
        // accepted as well as dots.
        int paperDots;
    } cases[] = {
        {"[paper]\nwidth=384\n", 384},
        {"[PAPER]\nWidth = 80mm\n", 576},
        {"[paper]\nwidth=500\n", 0},
        {"[cut]\ncmd=29,86,0\n", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modelPaperDots(IniFile::parse(c.profile)), c.paperDots) << c.profile;
    // The shipped profiles: the 58 mm model and the 80 mm kitchen printers.
    EXPECT_EQ(modelPaperDots(IniFile::load(KOVRA_SOURCE_DIR "/till/resources/dev/58T.ini")), 384);
    EXPECT_EQ(modelPaperDots(IniFile::load(KOVRA_SOURCE_DIR "/till/resources/dev/8007M.ini")), 576);
    EXPECT_EQ(modelPaperDots(IniFile::load(KOVRA_SOURCE_DIR "/till/resources/dev/normal.ini")), 576);
}

TEST(ReceiptPreviewOptionsTest, PagePathsNumberTheOutputFile) {
    // The page number goes before the extension of the last path component. A dot in a folder name
    // is no extension, so dir.v1/out gets its number at the end.
    EXPECT_EQ(pagePath("out.png", 2), "out-2.png");
    EXPECT_EQ(pagePath("dir.v1/out", 1), "dir.v1/out-1");
    EXPECT_EQ(pagePath("/tmp/a.b/c.png", 10), "/tmp/a.b/c-10.png");
}

} // namespace
} // namespace kovra::preview
