/*
 * Feeds the receipt preview streams built to exhaust or confuse it, and checks that paper and
 * transcript stay bounded, that cut-off commands are handled, and that parallel calls agree. Each
 * stream runs through previewReceipt() at the 80 mm width, which returns the transcript, the roll
 * as a PNG and a count of bytes it did not recognise. The paper's length is read from the PNG
 * header, so no image has to be decoded. The glyph cache is shared by all calls, which is why
 * concurrent use has a test of its own.
 */
#include "till/preview/PaperRoll.h"
#include "till/preview/ReceiptPreview.h"
#include "till/preview/Transcript.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kovra::preview {
namespace {

using namespace std::string_literals;

// A piece that contains a NUL needs the s suffix at the call: "\x1DV\x00"s is three bytes, while
// the plain literal would turn into a string of two.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string bytes;
    bytes.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

ReceiptPreview preview(const std::string& bytes) {
    return previewReceipt(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                          paperDots80mm);
}

// The height a PNG's header states (bytes 20 to 23, big-endian).
std::uint32_t pngHeight(const std::string& png) {
    std::uint32_t height = 0;
    // Each byte is made unsigned before it is merged; a negative char would be sign-extended and
    // set all the higher bits. The bytes 00 00 01 2C give 300. The caller must make sure that the
    // PNG has at least 24 bytes.
    for (int at = 20; at < 24; ++at)
        height = height << 8 | static_cast<std::uint8_t>(png[at]);
    return height;
}

// The unknown counts are exact. The raster without data loses just its 8 header bytes, and the
// 1000 GS ( commands, each 5 bytes long and claiming 65535 more, add up to 5000. In the column
// case the first image needs 3 * 65535 bytes and takes the two later headers as data, which leaves
// ten 0xFF bytes over as text.
TEST(ReceiptInterpreterAdversarialTest, HostileStreamsEndWithBoundedPaper) {
    struct Case {
        const char* reason;
        std::string bytes;
        std::size_t unknownBytes;
        bool truncated;
    } const cases[] = {
        {"a raster declaring 65535 x 65535 with no data", "\x1Dv0\x00\xFF\xFF\xFF\xFF"s, 8, false},
        {"a raster taller than the cap, its data present",
         "\x1Dv0\x00\x01\x00\xFF\xFF"s + std::string(65535, '\x80') + "\x1Dv0\x00\x01\x00\xFF\xFF"s +
             std::string(65535, '\x80'),
         0, true},
        {"feeds far past the cap", repeated("\x1BJ\xFF", 2000), 0, true},
        {"line feeds at the largest spacing and height", "\x1B\x33\xFF\x1D!\x77" + repeated("A\n", 2000), 0,
         true},
        {"ESC after ESC with no parameters", std::string(1 << 20, '\x1B'), 1 << 20, false},
        {"all 0xFF: a million question marks", std::string(1 << 20, '\xFF'), 0, true},
        {"GS ( with the longest length, repeated", repeated("\x1D(k\xFF\xFF", 1000), 5000, false},
        {"cuts with nothing between", repeated("\x1DV\x00"s, 100000), 0, false},
        {"hundreds of empty lines from each ESC d, at no line spacing",
         "\x1B\x33\x00"s + repeated("\x1B"
                                    "d\xFF",
                                    300000),
         0, false},
        {"the longest QR code printed again and again, switching error levels",
         "\x1D(k\x8C\x0B\x31\x50\x30"s + std::string(2953, 'q') +
             repeated("\x1D(k\x03\x00\x31\x45\x30\x1D(k\x03\x00\x31\x51\x30\x1D(k\x03\x00\x31\x45\x33"
                      "\x1D(k\x03\x00\x31\x51\x30"s,
                      2000),
         0, true},
        {"the tallest barcodes with the widest modules",
         "\x1Dh\xFF\x1Dw\x06\x1DH\x03"s + repeated("\x1Dk\x04"
                                                   "KOVRA\x00"s,
                                                   1000),
         0, true},
        {"column images of 65535 columns", repeated("\x1B*\x21\xFF\xFF", 3) + std::string(3 * 65535, '\xFF'),
         0, false},
    };
    for (const Case& c : cases) {
        const ReceiptPreview result = preview(c.bytes);
        EXPECT_EQ(result.unknownBytes, c.unknownBytes) << c.reason;
        // The marker has to be absent as well as present: work that uses up no paper, such as
        // 100000 cuts in a row, must not count as truncation.
        EXPECT_EQ(result.transcript.find("[truncated]") != std::string::npos, c.truncated) << c.reason;
        // pngHeight() reads up to byte 23, so a shorter result has to stop the test here.
        ASSERT_GE(result.rollPng.size(), 24u) << c.reason;
        // Each cut line is a row of its own, and a cut needs paper fed before it.
        EXPECT_LE(pngHeight(result.rollPng), 2u * PaperRoll::maxRows + 1) << c.reason;
        EXPECT_LE(result.transcript.size(), Transcript::maxBytes + 64) << c.reason;
    }
}

// The literal is broken after some hex escapes because an escape takes in every hex digit that
// follows: \x1B directly before D would be read as \x1BD.
TEST(ReceiptInterpreterAdversarialTest, TruncatedStreamsNeverReadPastTheirEnd) {
    // Every prefix of a stream that uses each length rule: a rule that read
    // one byte too far would show under the address sanitizer.
    const std::string full = "\x1B@\x1Dv0\x00\x02\x00\x02\x00\xF0\x0F\xF0\x0F\x1D(k\x04\x00\x31\x50\x30X"
                             "\x1B*\x00\x02\x00\xFF\x00\x1B&\x02\x41\x41\x01\xFF\xFF\x1B"
                             "D\x08\x00\x1D"
                             "8L\x01\x00\x00\x00X\x1D*\x01\x01"
                             "12345678\x1Dk\x04"
                             "12\x00\x1Dk\x49\x02"
                             "ab\x1C"
                             "q\x01\x01\x00\x01\x00"
                             "12345678\x1Cg1\x00\x00\x00\x00\x00\x01\x00X\x1D"
                             "C1123456\x10\x14\x08\x01\x03\x14\x01\x06\x02\x08"
                             "A\n"s;
    // Runs from the empty stream up to and including the whole one.
    for (std::size_t length = 0; length <= full.size(); ++length) {
        const std::string prefix = full.substr(0, length);
        const auto bytes = std::make_unique<std::uint8_t[]>(length + 1);
        std::copy(prefix.begin(), prefix.end(), bytes.get());
        const ReceiptPreview result = previewReceipt(std::span(bytes.get(), length), paperDots80mm);
        // A byte may be counted as unknown once at most, even when an unfinished command is given
        // up and its bytes are read again.
        EXPECT_LE(result.unknownBytes, length);
    }
    // Nothing in the full stream is unknown, so the prefixes above really do end inside commands
    // that the interpreter supports.
    EXPECT_EQ(preview(full).unknownBytes, 0u);
}

TEST(ReceiptInterpreterAdversarialTest, ConcurrentCallersGetTheSameResult) {
    // Characters that no other test has drawn yet, so the threads race to
    // draw them into the shared glyph cache.
    const std::string stream = "\x1B@\x1D!\x11\xD7\xF9\xD7\xFA\xD7\xFB\xD7\xFC\n\x1BM\x01|~{}\n\x1DV\x00"s;
    // Sized before the threads start and never resized, so each thread's reference stays valid and
    // each writes only its own element.
    std::vector<ReceiptPreview> results(4);
    std::vector<std::thread> threads;
    for (ReceiptPreview& result : results)
        threads.emplace_back([&result, &stream] { result = preview(stream); });
    // All threads have to finish before the results are read, and destroying a thread that was not
    // joined would end the program.
    for (std::thread& thread : threads)
        thread.join();
    for (const ReceiptPreview& result : results) {
        EXPECT_EQ(result.transcript, results[0].transcript);
        EXPECT_EQ(result.rollPng, results[0].rollPng);
    }
}

} // namespace
} // namespace kovra::preview
