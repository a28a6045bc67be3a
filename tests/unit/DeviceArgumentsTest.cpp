/*
 * Checks the path of a page call from its raw arguments to its answer. Arguments are read by
 * position through typed accessors that fall back to an empty value, a count rule decides whether
 * a call is admitted, and the dispatcher applies that rule before it runs the row's handler. The
 * last test compares the real function table with a fixed list of names and their order.
 */
#include "till/bridge/DeviceArguments.h"
#include "tests/fixtures/DeviceTestBed.h"
#include "till/bridge/FunctionTable.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

DeviceArguments arguments(std::vector<JsArgument> values) {
    return DeviceArguments(std::move(values));
}

TEST(DeviceArguments, AccessorsReadOtherTypesAsEmptyValues) {
    // Positions matter below: 0 is a string, 1 a fraction, 2 a whole number, 3 a boolean, 4 a
    // value of another kind, 5 a negative number and 6 is two to the power of 32. Numbers are held
    // as doubles, so 3.0 counts as the integer 3.
    const auto args = arguments(
        {{std::string("zoomIn")}, {2.5}, {3.0}, {true}, {JsArgument::Other{}}, {-7.0}, {4294967296.0}});
    EXPECT_EQ(args.count(), 7u);
    EXPECT_EQ(args.utf8(0), "zoomIn");
    EXPECT_EQ(args.utf8(1), "");   // a number read as a string
    EXPECT_EQ(args.integer(1), 0); // 2.5 is not an integer
    EXPECT_EQ(args.integer(2), 3);
    EXPECT_EQ(args.integer(0), 0); // a string read as an integer
    EXPECT_EQ(args.integer(3), 0); // a boolean read as an integer
    EXPECT_TRUE(args.boolean(3));
    // Booleans do not follow JavaScript truthiness: 3.0 would be true there but reads as false
    // here.
    EXPECT_FALSE(args.boolean(2)); // a number read as a boolean
    EXPECT_EQ(args.utf8(4), "");
    EXPECT_EQ(args.integer(5), -7);
    EXPECT_EQ(args.integer(6), 0); // beyond 32 bits
    // Past the end: the same empty values, never a crash.
    EXPECT_EQ(args.utf8(9), "");
    EXPECT_EQ(args.integer(9), 0);
    EXPECT_FALSE(args.boolean(9));
}

// What is checked is that text with multi-byte characters comes back from the accessor with the
// same UTF-8 bytes.
TEST(DeviceArguments, ConvertsStringsToUtf16Once) {
    EXPECT_EQ(arguments({{std::string("顾客12.50")}}).utf8(0), "顾客12.50");
}

// An exact rule refuses both one fewer and one more, a minimum has no upper bound in these cases,
// and an ignored count admits even an empty call.
TEST(CountRule, AdmitsCountsByKind) {
    EXPECT_TRUE(CountRule::exactly(2).admits(2));
    EXPECT_FALSE(CountRule::exactly(2).admits(1));
    EXPECT_FALSE(CountRule::exactly(2).admits(3));
    EXPECT_TRUE(CountRule::atLeast(2).admits(5));
    EXPECT_FALSE(CountRule::atLeast(2).admits(1));
    EXPECT_TRUE(CountRule::ignored().admits(0));
    EXPECT_TRUE(CountRule::ignored().admits(9));
}

// Throws whenever it is run, so the answer of a dispatch shows whether the handler was reached.
DeviceResult throwingFunction(TillDevices&, const DeviceArguments&) {
    throw std::runtime_error("device gone");
}

TEST(FunctionDispatch, WrongCountAnswersTheRowsValueAndThrowsNothing) {
    test::DeviceTestBed bed;
    const FunctionRow row{"openPrinter", CountRule::exactly(1), throwingFunction};
    // With no argument the rule refuses the call and the answer is false. Had the handler run, its
    // exception would have made the answer undefined, as in the call with one argument below.
    EXPECT_EQ(callDeviceFunction(row, bed.devices, arguments({})), DeviceResult::boolean(false));
    // A handler that throws gives undefined, not an exception in the page.
    EXPECT_TRUE(callDeviceFunction(row, bed.devices, arguments({{std::string("P")}})).isUndefined());
}

// Every row must be in this list, but a listed name that the table lacks is not reported.
TEST(FunctionTable, NamesAreUniqueAndKnown) {
    const std::vector<std::string_view> order = {"getPrinterList",
                                                 "openPrinter",
                                                 "openPrinterWithModel",
                                                 "closeCurPrinter",
                                                 "printText",
                                                 "printTextByNet",
                                                 "printLogo",
                                                 "openCashDraw",
                                                 "cutPaper",
                                                 "rollPaper",
                                                 "listSerialPort",
                                                 "openSerialPort",
                                                 "closeSerialPort",
                                                 "sendData2SerialPort",
                                                 "sendData2SerialPortRAW",
                                                 "getPrinterStatus",
                                                 "setWindowMinisize",
                                                 "downloadUpdate",
                                                 "checkImage",
                                                 "getMonitors",
                                                 "closeOtherWindow",
                                                 "printTagContent",
                                                 "startPrintTask",
                                                 "endPrintTask",
                                                 "startNodeScript",
                                                 "endNodeScript",
                                                 "selectFile",
                                                 "getPrinterModelList",
                                                 "getPrinterDiffConfig",
                                                 "rollPaperByNet",
                                                 "cutPaperByNet",
                                                 "getIPPrinterList",
                                                 "startIPPrintTask",
                                                 "endIPPrintTask",
                                                 "addMultiPrinterTaskItem",
                                                 "printMultiKitchenTaskList",
                                                 "printTask"};
    // The table keeps the registration order of the page's functions.
    std::size_t lastPosition = 0;
    for (const FunctionRow& row : functionTable()) {
        const auto position = std::find(order.begin(), order.end(), row.name);
        // Stops the test at an unknown name. Its position would be the end of the list, giving
        // index 38 after 37 names, which would pass as being in order.
        ASSERT_NE(position, order.end()) << row.name;
        // Counted from one, so that the first name is already greater than the starting value of
        // 0.
        const std::size_t index = static_cast<std::size_t>(position - order.begin()) + 1;
        // Strictly greater covers uniqueness too, since a repeated name has an index that was
        // already reached. For example, closeCurPrinter (4) placed after cutPaper (9) fails.
        EXPECT_GT(index, lastPosition) << row.name << " is out of order";
        lastPosition = index;
    }
}

} // namespace
} // namespace kovra
