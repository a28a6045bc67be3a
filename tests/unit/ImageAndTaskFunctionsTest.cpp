// printLogo, checkImage and printTask as the page calls them: through their
// rows of the function table, on the process's devices, with a recording
// spooler and scripted network sockets under the real task link table.
#include "till/raster/Bitmap.h"
#include "till/raster/RasterImage.h"

#include "tests/fixtures/DeviceTestBed.h"
#include "tests/fixtures/Hex.h"
#include "tests/fixtures/TestImages.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::hex;
using test::js;
using test::TestImages;

class ImageAndTaskFunctionsTest : public ::testing::Test, public test::DeviceTestBed {
protected:
    const std::string logo =
        TestImages::base64(TestImages::oneBit(384, 24, [](unsigned c, unsigned) { return c < 8; }));
};

TEST_F(ImageAndTaskFunctionsTest, PrintLogoAnswersTrueForTwoArgumentsWhateverWasPrinted) {
    EXPECT_EQ(call("printLogo", {js("Counter")}), no);
    EXPECT_EQ(call("printLogo", {js("Counter"), js(logo), js(1.0)}), no);
    EXPECT_FALSE(devices.printers.contains("Counter")); // not even looked up
    EXPECT_EQ(call("printLogo", {js("Counter"), js(logo)}), yes);
    EXPECT_TRUE(spooler.events.empty()); // not open: nothing printed

    ASSERT_TRUE(devices.printers.findOrCreateSession("Counter").open(spooler, "Counter"));
    EXPECT_EQ(call("printLogo", {js("Counter"), js(logo)}), yes);
    EXPECT_EQ(call("printLogo", {js("Counter"), js(2.0)}), yes); // no image text: nothing
    const auto writes = spooler.writes("Counter");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].size(), 2u + 8 + 48 * 24 + 3);
}

TEST_F(ImageAndTaskFunctionsTest, CheckImage) {
    EXPECT_EQ(call("checkImage", {js(logo)}), yes);
    EXPECT_EQ(
        call("checkImage",
             {js(TestImages::base64(TestImages::oneBit(385, 1, [](unsigned, unsigned) { return false; })))}),
        no);
    EXPECT_EQ(call("checkImage"), no);
    EXPECT_EQ(call("checkImage", {js(logo), js(logo)}), no);
    EXPECT_EQ(call("checkImage", {js(1.0)}), no);
}

TEST_F(ImageAndTaskFunctionsTest, PrintTaskWithoutADocumentDoesNothing) {
    EXPECT_EQ(call("printTask"), undefined);
    EXPECT_EQ(call("printTask", {js()}), undefined); // reads as "": not JSON, one line on stderr
    EXPECT_TRUE(network.connectAttempts().empty());
    EXPECT_TRUE(spooler.events.empty());
}

TEST_F(ImageAndTaskFunctionsTest, NetworkTasksOfOneDocumentShareOneConnection) {
    const std::string task =
        R"({"printerName":"","ipaddress":"127.0.0.77","printerType":3,"printerModel":"",)"
        R"("contents":[{"type":0,"content":"AB","remark":8}]})";
    EXPECT_EQ(call("printTask", {js("[" + task + "," + task + "]")}), undefined);
    EXPECT_EQ(network.connectAttempts(), std::vector<std::string>{"127.0.0.77"});
    const auto sockets = network.sockets();
    ASSERT_EQ(sockets.size(), 1u);
    // After the first ticket the printer is asked how it is (DLE EOT 1, 2,
    // 4); it answers nothing, so it is not asked again after the second.
    EXPECT_EQ(hex(sockets[0].bytes), "1B 40 41 42 10 04 01 10 04 02 10 04 04 1B 40 41 42");
    EXPECT_EQ(sockets[0].sendCalls, 3u);
    EXPECT_TRUE(sockets[0].closed);
    EXPECT_EQ(devices.printTasks.waitingTasks().size(), 0u);
}

TEST_F(ImageAndTaskFunctionsTest, AnImageItemGoesToTheNetworkPrinterWithTheKitchenProfile) {
    PrinterProfile& kitchen = devices.printers.kitchenProfile();
    kitchen.img = {0x1D, 0x76, 0x30, 0, 0, 0, 0x18, 0};
    const std::string document =
        R"({"printerName":"","ipaddress":"127.0.0.77","printerType":3,"printerModel":"",)"
        R"("contents":[{"type":2,"content":")" +
        logo + R"("}]})";
    call("printTask", {js(document)});
    const std::string stream = RasterImage::encodeRaster(kitchen, Bitmap::decodeBase64Image(logo).toOneBit());
    // Then the status request, which this printer leaves unanswered.
    EXPECT_EQ(network.bytesSentTo("127.0.0.77"),
              "\x1B\x40" + stream + "\x10\x04\x01\x10\x04\x02\x10\x04\x04");
}

TEST_F(ImageAndTaskFunctionsTest, AnUnreachableNetworkPrinterQueuesTheTask) {
    network.script("127.0.0.78", {TcpConnectResult::NoAnswer});
    testing::internal::CaptureStderr();
    call("printTask",
         {js(R"({"printerName":"","ipaddress":"127.0.0.78","printerType":3,"printerModel":""})")});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(devices.printTasks.waitingTasks(),
              std::vector<std::string>{
                  R"({"printerName":"","ipaddress":"127.0.0.78","printerType":3,"printerModel":""})"});
}

} // namespace
} // namespace kovra
