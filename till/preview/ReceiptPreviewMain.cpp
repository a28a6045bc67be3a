// kovra-receipt-preview: shows what a printer byte stream would print.
#include "till/preview/ModelPaperWidth.h"
#include "till/preview/ReceiptPreview.h"
#include "till/preview/ReceiptPreviewOptions.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

namespace {

using kovra::preview::ReceiptPreviewOptions;

// Printer streams are kilobytes; this only keeps a wrong file from filling
// memory.
constexpr std::streamsize maxInputBytes = 256 * 1024 * 1024;

// Gives nothing when the file does not open, the input passes maxInputBytes or a read fails; empty
// input is a success with an empty string.
std::optional<std::string> readInput(const std::string& path) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file)
            return std::nullopt;
        in = &file;
    }
    std::string bytes;
    char buffer[65536];
    // The last read comes up short and turns the stream false, yet gcount() still holds its bytes:
    // 70000 bytes arrive as 65536 and then 4464. Without the second test that tail would be lost.
    while (in->read(buffer, sizeof buffer) || in->gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in->gcount()));
        if (static_cast<std::streamsize>(bytes.size()) > maxInputBytes)
            return std::nullopt;
    }
    // Reaching the end sets eofbit and failbit, so only badbit tells a real read error from a
    // normal finish.
    if (in->bad())
        return std::nullopt;
    return bytes;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows up before the test below. A failed open has
    // set failbit too, so one test covers open, write and close.
    file.close();
    return !file.fail();
}

// Stops at the first file that cannot be written, leaving those before it in place; the transcript
// comes last, so it is printed only once the files are done.
bool writeOutputs(const ReceiptPreviewOptions& options, const kovra::preview::ReceiptPreview& preview) {
    if (!options.outputPath.empty() && !writeFile(options.outputPath, preview.rollPng)) {
        std::cerr << "receipt-preview: cannot write " << options.outputPath << '\n';
        return false;
    }
    for (std::size_t page = 0; options.pages && page < preview.pagePngs.size(); ++page) {
        const std::string path = kovra::preview::pagePath(options.outputPath, page + 1);
        if (!writeFile(path, preview.pagePngs[page])) {
            std::cerr << "receipt-preview: cannot write " << path << '\n';
            return false;
        }
    }
    if (options.text)
        std::cout << preview.transcript << std::flush;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const kovra::preview::ParsedOptions parsed = kovra::preview::parseReceiptPreviewOptions(argc, argv);
    if (parsed.help) {
        std::cout << kovra::preview::receiptPreviewUsage;
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "receipt-preview: " << parsed.error << '\n' << kovra::preview::receiptPreviewUsage;
        return 2;
    }
    ReceiptPreviewOptions options = parsed.options;
    if (options.model) {
        // Dereferenced without a test because the parser already turned a name with no profile
        // path into an error, which returned above.
        const std::string path = *kovra::preview::modelProfilePath(*options.model);
        options.paperDots = kovra::preview::modelPaperDots(kovra::IniFile::load(path));
        if (options.paperDots == 0) {
            std::cerr << "receipt-preview: " << path << " gives no paper width ([paper] width=576 or 384)\n";
            return 2;
        }
    }
    const std::optional<std::string> input = readInput(options.inputPath);
    if (!input) {
        std::cerr << "receipt-preview: cannot read " << options.inputPath << '\n';
        return 1;
    }
    // A view into `input`, not a copy, so `input` must live until the interpreter returns.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(input->data()), input->size());
    const kovra::preview::ReceiptPreview preview = kovra::preview::previewReceipt(bytes, options.paperDots);
    if (preview.unknownBytes != 0)
        std::cerr << "receipt-preview: " << preview.unknownBytes << " unknown bytes skipped\n";
    return writeOutputs(options, preview) ? 0 : 1;
}
