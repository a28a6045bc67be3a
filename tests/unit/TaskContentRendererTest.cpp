/*
 * Renders lists of task items into printer command bytes and compares each resulting send, in hex,
 * with the exact stream expected. The items go through TaskContentRenderer, which takes its
 * command bytes from the profile of the printer named by the target and passes the result to
 * TaskOutput; recording links and a recording spooler catch it there. The renderer writes into
 * that profile as it works, so command bytes last from one render to the next within a test, while
 * parameter slots start again from zero.
 */
#include "till/print-tasks/TaskContentRenderer.h"
#include "till/print-tasks/TaskOutput.h"
#include "till/raster/Bitmap.h"
#include "till/raster/RasterImage.h"

#include "tests/fixtures/Hex.h"
#include "tests/fixtures/RecordingSpooler.h"
#include "tests/fixtures/RecordingTaskLinks.h"
#include "tests/fixtures/TestImages.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::hex;

TaskItem text(int remark, std::string content, std::vector<int> parameters = {}) {
    return TaskItem{TaskItem::Text, std::move(content), remark, std::move(parameters)};
}

TaskItem command(int remark, std::vector<int> parameters = {}) {
    return TaskItem{TaskItem::Command, "", remark, std::move(parameters)};
}

TaskItem image(std::string base64) {
    return TaskItem{TaskItem::Image, std::move(base64), 0, {}};
}

// The renderer fills in the variable bytes of these commands: the last byte of zoom, roll and
// align, the last three of cashdraw and the width bytes of img. The three zoom values differ, so
// the expected streams show which one a remark chose.
PrinterProfile testProfile() {
    PrinterProfile profile;
    profile.roll = {0x1B, 0x4A, 0x00};
    profile.cut = {0x1D, 0x56, 0x42};
    profile.zoom = {0x1D, 0x21, 0x00};
    profile.zoomP1 = 0x10;
    profile.zoomP2 = 0x01;
    profile.zoomBoth = 0x11;
    profile.align = {0x1B, 0x61, 0x00}; // byte 2 zero: software alignment
    profile.img = {0x1D, 0x76, 0x30, 0x00, 0x00, 0x00, 0x18, 0x00};
    profile.imgPrint = {0x1B, 0x4A, 0x18};
    profile.cashdraw = {0x1B, 0x70, 0x00, 0x00, 0x00};
    profile.beep = {0x1B, 0x42, 0x03, 0x02, 0x00};
    return profile;
}

class TaskContentRendererTest : public testing::Test {
protected:
    static constexpr int printerWidth = 10;

    TaskContentRendererTest() { profile() = testProfile(); }

    // This is a reference to the registry's own kitchen profile, the one the target's key leads
    // to. Tests can therefore change it before a render and read afterwards what the renderer left
    // in it.
    PrinterProfile& profile() { return printers.kitchenProfile(); }

    // Renders for a network printer and answers each send in hex.
    std::vector<std::string> render(const std::vector<TaskItem>& items, int width = printerWidth) {
        // The links keep every send of the test, so only those added by this call are returned.
        // That lets one test render several times.
        const std::size_t before = links.sends().size();
        TaskContentRenderer(output).renderTaskContents(target, items, width);
        std::vector<std::string> sent;
        const auto sends = links.sends();
        for (std::size_t i = before; i < sends.size(); ++i)
            sent.push_back(hex(sends[i].bytes));
        return sent;
    }
    // For tests that expect a single send. Any other number gives a text with the count, which
    // fails the comparison readably instead of reading past an empty list.
    std::string renderOne(const std::vector<TaskItem>& items, int width = printerWidth) {
        const auto sent = render(items, width);
        return sent.size() == 1 ? sent[0] : "sends: " + std::to_string(sent.size());
    }

    test::RecordingSpooler spooler; // outlives the printers it opened
    PrinterRegistry printers;
    test::RecordingTaskLinks links;
    // Members are initialised in the order they are declared, so output has to stay below the
    // three objects it is built from.
    TaskOutput output{printers, spooler, links};
    TaskTarget target{std::string(PrinterRegistry::kitchenKey), "127.0.0.1", TaskTarget::networkPrinter};
};

TEST_F(TaskContentRendererTest, ATaskWithoutItemsSendsOnlyTheInitialise) {
    EXPECT_EQ(render({}), std::vector<std::string>{"1B 40"});
}

TEST_F(TaskContentRendererTest, TextRemarks) {
    struct Case {
        int remark;
        std::string bytes; // after 1B 40
    };
    // Remarks 0 to 3 choose the zoom byte: none, zoomP2, zoomP1 or both. Remark 9 adds CR LF, and
    // the other values here send the bare text. All rows share one profile whose zoom byte keeps
    // its last value, so remark 0 after remark 3 also shows that 00 is written back.
    const Case cases[] = {
        {3, "1D 21 11 41 42"}, {0, "1D 21 00 41 42"}, {2, "1D 21 10 41 42"}, {1, "1D 21 01 41 42"},
        {9, "41 42 0D 0A"},    {8, "41 42"},          {10, "41 42"},         {-5, "41 42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderOne({text(c.remark, "AB")}), "1B 40 " + c.bytes) << "remark " << c.remark;
}

TEST_F(TaskContentRendererTest, SoftwareAlignedTextRemarks) {
    // Alignment 1 (centred) from parameter slot 0; remarks 6, 7 and other
    // aligned values lay out on half the line width.
    struct Case {
        int remark;
        std::string bytes;
    };
    // With a width of 10, remarks 4 and 5 leave 6 columns of filler for ABCD and put half of them,
    // 3 spaces, in front. Remarks 6 and 7 print double width, so only 10 >> 1 = 5 columns are
    // left; the one spare column halves to 0 and no space appears. Remarks 12 and -1 use the same
    // half width but send no zoom command.
    const Case cases[] = {
        {4, "1D 21 00 20 20 20 41 42 43 44 0A"},
        {5, "1D 21 01 20 20 20 41 42 43 44 0A"},
        {6, "1D 21 10 41 42 43 44 0A"},
        {7, "1D 21 11 41 42 43 44 0A"},
        {12, "41 42 43 44 0A"},
        {-1, "41 42 43 44 0A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderOne({text(c.remark, "ABCD\n", {1})}), "1B 40 " + c.bytes) << "remark " << c.remark;
    EXPECT_EQ(renderOne({text(6, "ABC", {1})}, 9), "1B 40 1D 21 10 41 42 43 0A"); // 9 >> 1 = 4: no space
}

TEST_F(TaskContentRendererTest, HardwareAlignmentUntilLeftAlignmentTurnsItOff) {
    profile().align = {0x1B, 0x61, 0x01};
    // Byte 2 of align starts non-zero, so the first two texts get an alignment command and go out
    // without zoom or padding. The second one's alignment 0 is stored in that byte and switches to
    // software alignment. The third text is therefore zoomed and padded: width 6 less 2 characters
    // gives 4 spaces in front.
    EXPECT_EQ(renderOne({text(4, "AB", {2}), text(5, "CD", {0}), text(4, "EF\n", {2})}, 6),
              "1B 40 1B 61 02 41 42 1B 61 00 43 44 1D 21 00 20 20 20 20 45 46 0A");
    EXPECT_EQ(profile().align[2], 0);
}

TEST_F(TaskContentRendererTest, CommandRemarks) {
    profile().rollP1 = 3;
    profile().rollP2 = 2;
    struct Case {
        TaskItem item;
        std::string bytes;
    };
    // One line is 7 dots. The pre-feed is rollP1 x 7 = 21 dots (0x15), sent rollP2 = 2 times. A
    // feed of 25 lines follows as two steps of ten lines, 70 dots (0x46) each, and a rest of 5 x 7
    // = 35 dots (0x23).
    const Case cases[] = {
        {command(0, {0}), "1B 4A 15 1B 4A 15"},                             // pre-feed only
        {command(0, {7}), "1B 4A 15 1B 4A 15 1B 4A 31"},                    // + 7 x 7
        {command(0, {25}), "1B 4A 15 1B 4A 15 1B 4A 46 1B 4A 46 1B 4A 23"}, // two tens, 5 x 7
        {command(0, {-15}), "1B 4A 15 1B 4A 15"},                           // nothing for negative feeds
        {command(1), "1D 56 42"},                                           // cut as stored
        {command(2, {0, 25, 250}), "1B 70 00 19 FA"},
        {command(2, {0x1FF, -1, 256}), "1B 70 FF FF 00"}, // low bytes
        {command(3), "1B 42 03 02 00"},
        {command(4), ""},
    };
    for (const Case& c : cases) {
        std::string expected = "1B 40";
        if (!c.bytes.empty())
            expected += " " + c.bytes;
        EXPECT_EQ(renderOne({c.item}), expected) << "remark " << c.item.remark;
    }
}

// The limit applies to the whole feed item: one line too many drops the item with a message on
// stderr, but the task goes on.
TEST_F(TaskContentRendererTest, AFeedLongerThanAnyReceiptIsLeftOutAlone) {
    profile().rollP1 = 3;
    profile().rollP2 = 1;
    // The longest feed still goes out as ever: 25 tens and 5 x 7.
    std::string longest = "1B 40 1B 4A 15";
    for (int ten = 0; ten < 25; ++ten)
        longest += " 1B 4A 46";
    EXPECT_EQ(renderOne({command(0, {TaskContentRenderer::maxFeedLines})}), longest + " 1B 4A 23");

    // The first value is just past the limit; the second is the largest 32-bit int, which must be
    // refused before any arithmetic could overflow.
    for (const int amount : {TaskContentRenderer::maxFeedLines + 1, 2147483647}) {
        // gtest allows one stderr capture at a time, so each pass has to fetch its own before the
        // next one starts.
        testing::internal::CaptureStderr();
        // Not even the pre-feed; the items around it print as before.
        EXPECT_EQ(renderOne({command(1), command(0, {amount}), command(3)}), "1B 40 1D 56 42 1B 42 03 02 00")
            << amount;
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_EQ(diagnostics,
                  "print-task: feed of " + std::to_string(amount) + " lines skipped (at most 255)\n");
    }
}

TEST_F(TaskContentRendererTest, PreFeedCountIsASignedByte) {
    profile().rollP1 = 3;
    // Read as a signed byte, 200 is 200 - 256 = -56, and a negative count sends no pre-feed. The
    // feed of 10 lines is exactly one step of 70 dots, with no rest to send.
    profile().rollP2 = 200; // -56: no pre-feed
    EXPECT_EQ(renderOne({command(0, {10})}), "1B 40 1B 4A 46");
    profile().rollP1 = 0;
    profile().rollP2 = 1; // a pre-feed of zero dots is still sent
    EXPECT_EQ(renderOne({command(0, {1})}), "1B 40 1B 4A 00 1B 4A 07");
}

TEST_F(TaskContentRendererTest, ParameterSlotsCarryAcrossItemsOfOneTaskOnly) {
    // The slots hold 1, 2, 3 after the first item. The second replaces only slot 0, giving 9, 2,
    // 3. The text brings no parameters, so its alignment is that 9, which counts as right: width 4
    // less 1 gives 3 spaces. The last command still sends 09 02 03.
    EXPECT_EQ(renderOne({command(2, {1, 2, 3}), command(2, {9}), text(4, "A"), command(2)}, 4),
              "1B 40 1B 70 01 02 03 1B 70 09 02 03 1D 21 00 20 20 20 41 0A 1B 70 09 02 03");
    // A new task object starts from zeros.
    EXPECT_EQ(renderOne({command(2)}), "1B 40 1B 70 00 00 00");
}

TEST_F(TaskContentRendererTest, ChangedCommandBytesStayInTheProfile) {
    // The renderer writes the chosen bytes into the stored commands rather than into copies, so a
    // later task finds them as this one left them.
    render({text(3, "A"), command(2, {5, 6, 7})});
    EXPECT_EQ(hex(std::string(profile().zoom.begin(), profile().zoom.end())), "1D 21 11");
    EXPECT_EQ(hex(std::string(profile().cashdraw.begin(), profile().cashdraw.end())), "1B 70 05 06 07");
}

TEST_F(TaskContentRendererTest, AnImageSplitsTheStreamIntoThreeSends) {
    const std::string logo =
        test::TestImages::base64(test::TestImages::oneBit(8, 1, [](unsigned, unsigned) { return true; }));
    // Text is collected until an image comes, sent, and then the image goes out as a stream of its
    // own with its own 1B 40. The text after it continues without another initialise.
    const auto sent = render({text(8, "A"), image(logo), text(8, "B")});
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "1B 40 41");
    // The image is 8 dots wide, so a row is one byte, written as 01 00 into the width field. Its
    // single black row is FF; the band is always 24 rows (0x18) high, so 23 empty rows fill it up.
    std::string band = "1B 40 1D 76 30 00 01 00 18 00 FF";
    for (int row = 1; row < 24; ++row)
        band += " 00";
    EXPECT_EQ(sent[1], band + " 1B 4A 18");
    EXPECT_EQ(sent[2], "42");
}

TEST_F(TaskContentRendererTest, ImagesAtTheEdges) {
    const std::string logo =
        test::TestImages::base64(test::TestImages::oneBit(8, 1, [](unsigned, unsigned) { return true; }));
    // The expected image bytes come from the same encoder the renderer uses. This test therefore
    // checks only how streams are split; the bytes themselves are spelled out in
    // AnImageSplitsTheStreamIntoThreeSends.
    const std::string stream =
        hex(RasterImage::encodeRaster(profile(), Bitmap::decodeBase64Image(logo).toOneBit()));
    EXPECT_EQ(render({image(logo)}), (std::vector<std::string>{"1B 40", stream}));
    // Nothing was collected between the two images or after the last, and no empty send is made
    // for that. An image that fails to decode still ends the text before it, as the separate 41
    // and 42 below show.
    EXPECT_EQ(render({image(logo), image(logo)}), (std::vector<std::string>{"1B 40", stream, stream}));
    // An image that does not decode sends nothing of its own.
    EXPECT_EQ(render({text(8, "A"), image("QUJD"), text(8, "B")}),
              (std::vector<std::string>{"1B 40 41", "42"}));
}

TEST_F(TaskContentRendererTest, OtherItemTypesStillFillTheParameterSlots) {
    // Type 7 is none of the three kinds built above. It adds no bytes, but its parameters are
    // taken over before the type matters.
    EXPECT_EQ(renderOne({TaskItem{7, "", 0, {4, 5, 6}}, command(2)}), "1B 40 1B 70 04 05 06");
}

TEST_F(TaskContentRendererTest, OtherPrinterTypesRenderButSendNothing) {
    PrinterSession& session = printers.findOrCreateSession("Counter");
    // The printer is open, so the missing writes are due to the target's type 1 and not to a
    // closed session.
    ASSERT_TRUE(session.open(spooler, "Counter"));
    TaskContentRenderer(output).renderTaskContents(TaskTarget{"Counter", "127.0.0.1", 1}, {text(3, "AB")},
                                                   10);
    EXPECT_TRUE(links.sends().empty());
    EXPECT_TRUE(spooler.writes("Counter").empty());
    // Remark 3 stores the profile's zoomBoth, which is 0 here; had the kitchen profile been used,
    // its 0x11 would have been written.
    EXPECT_EQ(session.profile.zoom[2], 0x00); // rendered with Counter's own (empty) profile
}

TEST_F(TaskContentRendererTest, SpoolerPrintersGetOneWritePerSend) {
    PrinterSession& session = printers.findOrCreateSession("Counter");
    ASSERT_TRUE(session.open(spooler, "Counter"));
    session.profile = testProfile();
    TaskContentRenderer(output).renderTaskContents(TaskTarget{"Counter", "", TaskTarget::spoolerPrinter},
                                                   {text(3, "AB"), command(1)}, 10);
    // Both items arrive in one write. The bytes are the same as a network printer would get, since
    // the profile was set to the same test commands above.
    EXPECT_EQ(hex(spooler.writes("Counter")), "[1B 40 1D 21 11 41 42 1D 56 42]");
    EXPECT_TRUE(links.sends().empty());
}

} // namespace
} // namespace kovra
