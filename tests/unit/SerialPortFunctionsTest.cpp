// The serial port functions as the page calls them, over a recording port.
#include "tests/fixtures/DeviceTestBed.h"
#include "tests/fixtures/Hex.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::hex;
using test::js;

// Each test calls the device functions by name through call(), with js() wrapping the arguments,
// and then looks at what the recording ports received. gtest builds a new fixture object for each
// test, so an open port, recorded bytes and open attempts do not carry over from one test to the
// next.
class SerialPortFunctionsTest : public ::testing::Test, public test::DeviceTestBed {
protected:
    void SetUp() override {
        // port() is called here only for its effect: it makes the two names known before a test
        // opens them. ttyS9, which AFailedOpenLeavesNoPortOpen tries, is not set up here and must
        // fail to open.
        ports.port("ttyUSB0");
        ports.port("ttyS1");
    }
    // Bytes add up over all sends to a port, so a test that sends more than once has to clear them
    // or expect the sum.
    std::string sent(const std::string& port) { return hex(ports.port(port).bytes); }
};

TEST_F(SerialPortFunctionsTest, ListsThePortsAsTheSystemGivesThem) {
    EXPECT_EQ(call("listSerialPort"), DeviceResult::strings({}));
    // The system's list is separate from the ports set up in SetUp: those two exist already, yet
    // the first call answers an empty list. The second call also shows that a stray argument
    // changes nothing.
    ports.listed = {"ttyS0", "ttyUSB0"};
    EXPECT_EQ(call("listSerialPort", {js(1.0)}), DeviceResult::strings({"ttyS0", "ttyUSB0"}));
}

TEST_F(SerialPortFunctionsTest, WithoutAnOpenPortNothingIsSent) {
    EXPECT_EQ(call("sendData2SerialPort", {js(1.0), js("12.50")}), no);
    EXPECT_EQ(call("sendData2SerialPortRAW"), no);
    // A send must not open a port by itself; only openSerialPort may leave an attempt here.
    EXPECT_TRUE(ports.openAttempts.empty());
}

TEST_F(SerialPortFunctionsTest, DisplayFrames) {
    // Each frame is 1B 73, the lamp byte, 1B 51 41, the text and a closing 0D. For lamp 0x131 the
    // low 8 bits are 0x31, and for -1 they are FF. The NUL row gives the length 5 explicitly,
    // because a plain literal would already end after AB and the cut would not be tested.
    const struct {
        JsArgument lamp;
        JsArgument text;
        const char* bytes;
        const char* why;
    } cases[] = {
        {js(0x31), js("12.50"), "1B 73 31 1B 51 41 31 32 2E 35 30 0D", "lamp select, show text, CR"},
        {js(0x131), js(""), "1B 73 31 1B 51 41 0D", "only the low 8 bits of the lamp"},
        {js(-1.0), js("1"), "1B 73 FF 1B 51 41 31 0D", "a negative lamp keeps its low byte"},
        {js(0.0), js("8"), "1B 73 00 1B 51 41 38 0D", "lamp 0 keeps its whole frame"},
        {js("x"), js("8"), "1B 73 00 1B 51 41 38 0D", "a lamp that is no number reads as 0"},
        {js(1.0), js("价格"), "1B 73 01 1B 51 41 BC DB B8 F1 0D", "text in GBK"},
        {js(1.0), js("A한B"), "1B 73 01 1B 51 41 41 3F 42 0D", "no GBK character: '?'"},
        {js(1.0), js(std::string("AB\0CD", 5)), "1B 73 01 1B 51 41 41 42 0D", "text ends at its first NUL"},
        {js(1.0), js(12.0), "1B 73 01 1B 51 41 0D", "a text that is no string reads as empty"},
    };
    ASSERT_EQ(call("openSerialPort", {js("ttyUSB0")}), yes);
    for (const auto& c : cases) {
        // The port stays open through all rows and keeps recording, so each row has to start from
        // an empty buffer.
        ports.port("ttyUSB0").bytes.clear();
        EXPECT_EQ(call("sendData2SerialPort", {c.lamp, c.text}), yes) << c.why;
        EXPECT_EQ(sent("ttyUSB0"), c.bytes) << c.why;
    }
}

// The argument count is looked at before the port: with one, three or no arguments the answer is
// true even after the port was closed, whereas two arguments without an open port answer false, as
// WithoutAnOpenPortNothingIsSent expects.
TEST_F(SerialPortFunctionsTest, DisplayTextWithAnotherArgumentCountSendsNothingAndAnswersTrue) {
    ASSERT_EQ(call("openSerialPort", {js("ttyUSB0")}), yes);
    EXPECT_EQ(call("sendData2SerialPort", {js(1.0)}), yes);
    EXPECT_EQ(call("sendData2SerialPort", {js(1.0), js("a"), js("b")}), yes);
    call("closeSerialPort");
    EXPECT_EQ(call("sendData2SerialPort", {}), yes);
    EXPECT_EQ(sent("ttyUSB0"), "");
}

TEST_F(SerialPortFunctionsTest, AFailedWriteIsReportedAsFalse) {
    // Only writing is refused; the open below still succeeds, so the two false answers come from
    // the write and not from a missing port.
    ports.port("ttyUSB0").acceptsWrites = false;
    ASSERT_EQ(call("openSerialPort", {js("ttyUSB0")}), yes);
    EXPECT_EQ(call("sendData2SerialPort", {js(1.0), js("1")}), no);
    EXPECT_EQ(call("sendData2SerialPortRAW"), no);
}

TEST_F(SerialPortFunctionsTest, StatusRequestNeedsTheReply) {
    ASSERT_EQ(call("openSerialPort", {js("ttyUSB0")}), yes);
    // Exactly one reply byte is on offer. The first request uses it up and answers true; the
    // second finds none and answers false, although its port is open.
    ports.port("ttyUSB0").reply = std::string(1, '\x12');
    EXPECT_EQ(call("sendData2SerialPortRAW", {js("ignored")}), yes);
    EXPECT_EQ(sent("ttyUSB0"), "10 04 03");
    EXPECT_EQ(call("sendData2SerialPortRAW"), no) << "no second reply byte";
}

TEST_F(SerialPortFunctionsTest, SendsHoldTheDeviceLock) {
    ASSERT_EQ(call("openSerialPort", {js("ttyUSB0")}), yes);
    std::vector<bool> held;
    // The lock has to be sampled while the write is running, since after call() returns it would
    // no longer tell anything about the send. The two entries expected below also mean that the
    // two functions together write exactly twice.
    ports.onWrite = [&] { held.push_back(test::deviceLockHeldElsewhere(devices.deviceLock)); };
    call("sendData2SerialPort", {js(1.0), js("1")});
    call("sendData2SerialPortRAW");
    EXPECT_EQ(held, (std::vector<bool>{true, true}));
}

TEST_F(SerialPortFunctionsTest, OpeningAnotherPortClosesTheFirst) {
    ASSERT_EQ(call("openSerialPort", {js("ttyUSB0")}), yes);
    EXPECT_EQ(call("openSerialPort", {js("ttyS1"), js("extra")}), yes);
    EXPECT_FALSE(ports.port("ttyUSB0").open);
    EXPECT_EQ(devices.serialPort.portName(), "ttyS1");

    // Lamp and text go to the port opened last; the first one must stay empty even though it
    // accepted its own open.
    call("sendData2SerialPort", {js(0x31), js("")});
    EXPECT_EQ(sent("ttyUSB0"), "");
    EXPECT_EQ(sent("ttyS1"), "1B 73 31 1B 51 41 0D");
}

TEST_F(SerialPortFunctionsTest, AFailedOpenLeavesNoPortOpen) {
    ASSERT_EQ(call("openSerialPort", {js("ttyUSB0")}), yes);
    EXPECT_EQ(call("openSerialPort", {js("ttyS9")}), no);
    EXPECT_FALSE(ports.port("ttyUSB0").open);
    // The name is that of the last attempt, even a failed one, so portName() does not tell whether
    // a port is open. The old port is closed although the new one could not replace it.
    EXPECT_EQ(devices.serialPort.portName(), "ttyS9");
    EXPECT_EQ(call("sendData2SerialPort", {js(1.0), js("1")}), no);
}

TEST_F(SerialPortFunctionsTest, OpenWithoutANameAnswersFalseAndTouchesNothing) {
    ASSERT_EQ(call("openSerialPort", {js("ttyUSB0")}), yes);
    EXPECT_EQ(call("openSerialPort"), no);
    EXPECT_TRUE(ports.port("ttyUSB0").open);
    // The one attempt is the successful open above. A call without a name neither tries a port nor
    // closes the one in use.
    EXPECT_EQ(ports.openAttempts.size(), 1u);
}

TEST_F(SerialPortFunctionsTest, CloseAnswersUndefinedAndMayBeRepeated) {
    EXPECT_EQ(call("closeSerialPort"), undefined);
    ASSERT_EQ(call("openSerialPort", {js("ttyUSB0")}), yes);
    EXPECT_EQ(call("closeSerialPort"), undefined);
    EXPECT_FALSE(ports.port("ttyUSB0").open);
    EXPECT_EQ(call("closeSerialPort"), undefined);
    EXPECT_EQ(call("sendData2SerialPortRAW"), no);
}

TEST_F(SerialPortFunctionsTest, ThePortOutlivesAContextRelease) {
    ASSERT_EQ(call("openSerialPort", {js("ttyUSB0")}), yes);
    // The release and the new context stand for a page change; the send below works without a
    // second openSerialPort, so the port belongs to the devices and not to the page's context.
    devices.contextReleased(noPage);
    devices.contextCreated();
    EXPECT_EQ(call("sendData2SerialPort", {js(0x31), js("")}), yes);
    EXPECT_TRUE(ports.port("ttyUSB0").open);
}

} // namespace
} // namespace kovra
