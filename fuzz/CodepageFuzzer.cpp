// Text conversions between the page's Unicode and the printers' code page
// (GBK), each way. GLib's UTF-8 validator is the independent referee for
// what "well-formed" means.
#include "platform/text/Codepage.h"

#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool isWellFormedUtf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

// GLib's validator refuses NUL bytes, which are characters here.
bool isValidUtf8(std::string_view text) {
    while (true) {
        const std::size_t nul = text.find('\0');
        const std::string_view piece = text.substr(0, nul);
        if (!g_utf8_validate_len(piece.data(), piece.size(), nullptr))
            return false;
        if (nul == std::string_view::npos)
            return true;
        text.remove_prefix(nul + 1);
    }
}

void check(bool holds) {
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kovra::Codepage;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The bytes as UTF-8 from the page: valid text survives the trip through
    // UTF-16 unchanged, and anything else still comes out well-formed.
    const std::u16string utf16 = Codepage::utf8ToUtf16(bytes);
    check(isWellFormedUtf16(utf16));
    const std::string utf8 = Codepage::utf16ToUtf8(utf16);
    check(isValidUtf8(utf8));
    if (isValidUtf8(bytes))
        check(utf8 == bytes);

    // To the code page: every character becomes one or two bytes.
    const std::string ansi = Codepage::toGbk(bytes);
    check(ansi.size() <= 2 * utf16.size());
    check(Codepage::utf16ToGbk(utf16) == ansi);

    // The bytes as code-page text from a printer document.
    const std::u16string fromAnsi = Codepage::gbkToUtf16(bytes);
    check(isWellFormedUtf16(fromAnsi));
    check(fromAnsi.size() <= bytes.size());
    const std::string fromAnsiUtf8 = Codepage::gbkToUtf8(bytes);
    check(isValidUtf8(fromAnsiUtf8));
    check(fromAnsiUtf8 == Codepage::utf16ToUtf8(fromAnsi));

    // UTF-16 units straight from the bytes, lone surrogates and all, as a
    // JavaScript string may hold them.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    check(isValidUtf8(Codepage::utf16ToUtf8(units)));
    check(Codepage::utf16ToGbk(units).size() <= 2 * units.size());
    return 0;
}
