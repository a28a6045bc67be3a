// Barcodes, QR codes, graphics and code pages as other encoders send them
// (tests/fixtures/preview/symbols, made by encoders/make-fixtures.mjs), read
// back from the drawn pictures with zbar.
#include "till/preview/ReceiptPreview.h"

#include "tests/fixtures/BarcodeReader.h"
#include "tests/fixtures/PngDots.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kovra::preview {
namespace {

constexpr char symbolsDir[] = KOVRA_SOURCE_DIR "/tests/fixtures/preview/symbols/";

std::string fixture(const std::string& name) {
    std::ifstream file(symbolsDir + name + ".bin", std::ios::binary);
    // ASSERT cannot be used in a function that returns a value. A missing fixture is reported here
    // and the test goes on with an empty stream.
    EXPECT_TRUE(file) << name;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

ReceiptPreview preview(const std::string& bytes) {
    return previewReceipt(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                          paperDots80mm);
}

// Takes the first page when there is one and the whole roll otherwise. Anything after a first cut
// is therefore not seen by the checks that use this.
test::PngDots drawn(const ReceiptPreview& result) {
    return test::decodePngDots(result.pagePngs.empty() ? result.rollPng : result.pagePngs.front());
}

// Searches from the top and gives -1 for a blank picture. A caller that uses the result as a row
// has to rule that out first.
int firstInkedRow(const test::PngDots& dots) {
    for (int y = 0; y < dots.height; ++y)
        for (int x = 0; x < dots.width; ++x)
            if (dots.at(x, y))
                return y;
    return -1;
}

// Returns the row as a value that can be compared with ==, which lets the tests measure a bar's
// height by counting equal rows.
std::vector<bool> rowOf(const test::PngDots& dots, int y) {
    std::vector<bool> row(static_cast<std::size_t>(dots.width));
    for (int x = 0; x < dots.width; ++x)
        row[static_cast<std::size_t>(x)] = dots.at(x, y);
    return row;
}

// The black runs of a row, left to right, as their widths.
std::vector<int> blackRuns(const std::vector<bool>& row) {
    std::vector<int> runs;
    for (std::size_t x = 0; x < row.size();) {
        if (!row[x]) {
            ++x;
            continue;
        }
        const std::size_t start = x;
        // The bounds test comes first, so a run that touches the right edge ends there and is
        // still recorded. For example, the dots 1 1 0 1 give the runs 2 and 1.
        while (x < row.size() && row[x])
            ++x;
        runs.push_back(static_cast<int>(x - start));
    }
    return runs;
}

struct SymbolCase {
    std::string fixture;
    std::string type; // as zbar names it
    std::string data;
};

void expectReadBack(const SymbolCase& c, const ReceiptPreview& result) {
    const std::vector<test::ReadSymbol> symbols = test::readSymbols(drawn(result));
    // The element checks below need exactly one symbol. ASSERT leaves only this helper, so the
    // calling test carries on with its own checks.
    ASSERT_EQ(symbols.size(), 1u) << c.fixture << "\n" << result.transcript;
    EXPECT_EQ(symbols[0].type, c.type) << c.fixture;
    EXPECT_EQ(symbols[0].data, c.data) << c.fixture;
    EXPECT_EQ(result.unknownBytes, 0u) << c.fixture;
}

// The module widths (GS w) that the fixtures hold for a symbology: the
// encoder's widths differ by symbology.
std::vector<int> moduleWidthsOf(const std::string& symbology) {
    std::vector<int> widths;
    // Ending the prefix in -w keeps other fixtures of the same symbology out, such as
    // barcode-code128-receiptline. What follows it is the number: barcode-upca-w2 would give 2.
    const std::string prefix = "barcode-" + symbology + "-w";
    for (const auto& entry : std::filesystem::directory_iterator(symbolsDir)) {
        const std::string name = entry.path().stem().string();
        if (name.starts_with(prefix))
            widths.push_back(std::stoi(name.substr(prefix.size())));
    }
    // A directory is listed in no fixed order, so the widths are sorted to run the cases in the
    // same order everywhere.
    std::sort(widths.begin(), widths.end());
    return widths;
}

TEST(ReceiptPreviewSymbolsTest, BarcodesReadBackBarForBar) {
    const std::vector<SymbolCase> symbologies = {
        {"upca", "UPC-A", "036000291452"},      {"upce", "UPC-E", "01234565"},
        {"ean13", "EAN-13", "5901234123457"},   {"ean8", "EAN-8", "96385074"},
        {"code39", "CODE-39", "KOVRA-42"},      {"itf", "I2/5", "12345670"},
        {"codabar", "Codabar", "A40156B"},      {"code93", "CODE-93", "ORDER 93"},
        {"code128", "CODE-128", "Ticket-0042"},
    };
    for (const SymbolCase& symbology : symbologies) {
        // Without this count, a missing or renamed fixture would leave the inner loop with nothing
        // to do and the symbology would pass unchecked.
        EXPECT_EQ(moduleWidthsOf(symbology.fixture).size(), 2u) << symbology.fixture;
        for (const int moduleWidth : moduleWidthsOf(symbology.fixture)) {
            const SymbolCase c{"barcode-" + symbology.fixture + "-w" + std::to_string(moduleWidth),
                               symbology.type, symbology.data};
            const ReceiptPreview result = preview(fixture(c.fixture));
            expectReadBack(c, result);
            // The bracket right after the data matters: a barcode that was not drawn has a note
            // between the two. For UPC-A the text sought is 036000291452].
            EXPECT_NE(result.transcript.find(c.data + "]"), std::string::npos)
                << c.fixture << result.transcript;
            // GS h 80 and GS w: the bars are 80 dots tall, the narrowest one
            // module wide.
            const test::PngDots dots = drawn(result);
            const int top = firstInkedRow(dots);
            ASSERT_GE(top, 0) << c.fixture;
            // The top inked row crosses all the bars, so it serves as the pattern. The rows below
            // are counted for as long as they equal it, which gives the height of the bars without
            // the blank paper under them.
            const std::vector<bool> bars = rowOf(dots, top);
            int height = 0;
            while (top + height < dots.height && rowOf(dots, top + height) == bars)
                ++height;
            EXPECT_EQ(height, 80) << c.fixture;
            const std::vector<int> runs = blackRuns(bars);
            // The row was chosen because it has ink, so there is at least one run and min_element
            // has something to point to.
            EXPECT_EQ(*std::min_element(runs.begin(), runs.end()), moduleWidth) << c.fixture;
        }
    }
}

TEST(ReceiptPreviewSymbolsTest, QrCodesReadBackAtEveryVersionAndErrorLevel) {
    const std::vector<std::pair<std::string, std::string>> versions = {
        {"v1", "KOVRA"},
        {"v3", "https://kovra.example/r/2026-12-16/0042"},
        {"v7", "INVOICE;2026-12-16;ORDER 0042;TOTAL 128.50;TAX 13%;CASHIER 7;TILL 3;RECEIPT 0000042;"},
    };
    for (const auto& [version, data] : versions)
        for (const char* level : {"l", "m", "q", "h"}) {
            // Fixture names join version and level, as in qr-v3-m, which makes twelve files for
            // the three versions and four levels.
            const SymbolCase c{"qr-" + version + "-" + level, "QR-Code", data};
            const ReceiptPreview result = preview(fixture(c.fixture));
            expectReadBack(c, result);
            // The encoder ends the line after the symbol.
            EXPECT_EQ(result.transcript, "[qr " + data + "]\n\n") << c.fixture;
        }
}

TEST(ReceiptPreviewSymbolsTest, QrCodeModulesAreTheSizeAsked) {
    const std::string data = "https://kovra.example/r/2026-12-16/0042";
    for (const int size : {3, 4, 6}) {
        // The fixture of size 4 is the one the version test uses, so its name has no size suffix.
        const std::string name = size == 4 ? "qr-v3-m" : "qr-v3-m-size" + std::to_string(size);
        const ReceiptPreview result = preview(fixture(name));
        expectReadBack({name, "QR-Code", data}, result);
        // The finder pattern's top edge is seven modules long; the symbol
        // sits four modules below the paper's top, its quiet zone.
        const test::PngDots dots = drawn(result);
        const int top = firstInkedRow(dots);
        // At size 3 the first ink is in row 12 and the first run is 21 dots. The run is the upper
        // left finder pattern's edge, as a light module separates it from what follows.
        EXPECT_EQ(top, 4 * size) << name;
        EXPECT_EQ(blackRuns(rowOf(dots, top)).front(), 7 * size) << name;
    }
}

TEST(ReceiptPreviewSymbolsTest, SymbolsFromReceiptline) {
    // receiptline sends CODE128 in code set C with a change to code set B,
    // and a QR code as a GS 8 L graphic.
    expectReadBack({"barcode-code128-receiptline", "CODE-128", "20261216 4242"},
                   preview(fixture("barcode-code128-receiptline")));
    const ReceiptPreview qr = preview(fixture("qr-receiptline"));
    expectReadBack({"qr-receiptline", "QR-Code", "https://kovra.example/pay?o=42&t=128.50"}, qr);
    // As a graphic the code leaves only an image marker in the transcript, so its data can be
    // checked by reading the picture alone.
    EXPECT_NE(qr.transcript.find("[image "), std::string::npos) << qr.transcript;
}

TEST(ReceiptPreviewSymbolsTest, OtherTwoDimensionalSymbolsShowTheirData) {
    const ReceiptPreview result = preview(fixture("pdf417"));
    EXPECT_EQ(result.transcript, "[pdf417 KOVRA PDF417]\n\n");
    // Drawn with zint at the encoder's module width (3) and row height
    // (3 module widths): the start pattern opens with a bar of 8 modules.
    const test::PngDots dots = drawn(result);
    const int top = firstInkedRow(dots);
    ASSERT_GE(top, 0);
    const std::vector<bool> firstRow = rowOf(dots, top);
    EXPECT_EQ(blackRuns(firstRow).front(), 8 * 3);
    int rowHeight = 0;
    // Neighbouring PDF417 rows use different sets of bar patterns, so the comparison fails at the
    // second row and the count is the height of one row: 3 modules of 3 dots.
    while (rowOf(dots, top + rowHeight) == firstRow)
        ++rowHeight;
    EXPECT_EQ(rowHeight, 9);
}

TEST(ReceiptPreviewSymbolsTest, CodePagesFromOtherEncoders) {
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"cp437", "Café ½ ÿ £ ñ"},     {"cp850", "Café Ø ß ñ ¿"}, {"cp852", "Łódź Žluťoučký"},
        {"cp858", "Café 12,50 €"},     {"cp866", "Привет мир"},   {"windows1252", "Crème brûlée €"},
        {"windows1251", "Борщ 120 р"}, {"cp737", "Καλημέρα"},     {"epson-katakana", "ｶﾀｶﾅ ｺｰﾋｰ"},
    };
    for (const auto& [page, text] : pages) {
        const ReceiptPreview result = preview(fixture("codepage-" + page));
        // The whole transcript is compared, so a wrong page number in the fixture would show as
        // other characters, not just as a missing marker.
        EXPECT_EQ(result.transcript, text + "\n") << page;
        EXPECT_EQ(result.unknownBytes, 0u) << page;
    }
    // receiptline switches pages within one receipt.
    const std::string switched = preview(fixture("codepage-receiptline")).transcript;
    // Finding both a German and a Russian text in one transcript shows that the change of page
    // takes effect in mid-stream.
    EXPECT_NE(switched.find("Grüße aus Köln"), std::string::npos) << switched;
    EXPECT_NE(switched.find("Привет"), std::string::npos) << switched;
}

// What iconv makes of one byte, '?' where the page has no character.
std::string iconvCharacter(const char* page, std::uint8_t byte) {
    const iconv_t converter = iconv_open("UTF-8", page);
    char in[1] = {static_cast<char>(byte)};
    // One character takes at most 4 bytes in UTF-8, so 8 are enough.
    char out[8];
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const bool done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    // iconv reports a byte it cannot convert with (size_t)-1. The second test covers a call that
    // succeeds but writes nothing, and both give the question mark that the preview prints for
    // such a byte.
    return done && outAt != out ? std::string(out, outAt) : "?";
}

TEST(ReceiptPreviewSymbolsTest, UpperHalfOfEachCodePageAsIconvDecodesIt) {
    const std::vector<std::pair<int, const char*>> pages = {{0, "CP437"},   {2, "CP850"},      {16, "CP1252"},
                                                            {17, "CP866"},  {18, "CP852"},     {19, "CP858"},
                                                            {46, "CP1251"}, {15, "ISO-8859-7"}};
    for (const auto& [number, name] : pages) {
        // FS . has to come first, or the bytes would be read as GBK pairs. The page number is
        // added as a string of one character because page 0 is a NUL, which a plain literal would
        // drop.
        std::string stream = "\x1C.\x1Bt" + std::string(1, static_cast<char>(number));
        std::string expected;
        // The range holds 94 bytes, so each page prints as one line of 48 characters and one of
        // 46.
        for (int byte = 0xA1; byte <= 0xFE; ++byte) {
            stream += static_cast<char>(byte);
            expected += iconvCharacter(name, static_cast<std::uint8_t>(byte));
        }
        // The line wraps at 48 characters.
        const std::string transcript = preview(stream + "\n").transcript;
        // Taking out line feeds byte by byte cannot damage a character, as the bytes of a
        // multi-byte UTF-8 sequence are all 0x80 or above.
        std::string unwrapped;
        for (char c : transcript)
            if (c != '\n')
                unwrapped += c;
        EXPECT_EQ(unwrapped, expected) << name;
    }
}

TEST(ReceiptPreviewSymbolsTest, ReceiptWithSymbolsAndACodePage) {
    const ReceiptPreview result = preview(fixture("receipt-symbols"));
    EXPECT_EQ(result.unknownBytes, 0u);
    EXPECT_NE(result.transcript.find("Café crème 2 × 3,20 €"), std::string::npos) << result.transcript;
    std::vector<std::string> read;
    for (const test::ReadSymbol& symbol : test::readSymbols(drawn(result)))
        read.push_back(symbol.type + ":" + symbol.data);
    // The order in which the reader finds symbols is not what is tested, so the list is sorted to
    // match the expected one.
    std::sort(read.begin(), read.end());
    // Comparing whole lists also fails on a symbol too many, for instance one read by mistake out
    // of the text.
    EXPECT_EQ(read, (std::vector<std::string>{"CODE-128:Ticket-0042", "EAN-13:5901234123457",
                                              "QR-Code:https://kovra.example/r/2026-12-16/0042"}));
}

} // namespace
} // namespace kovra::preview
