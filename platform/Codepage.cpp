/*
 * Converts text between UTF-8, UTF-16 and the CP936 code page, with code points as the common
 * middle form. Each public function decodes its input into code points and then encodes those, so
 * the handling of malformed input sits in the decoders. No conversion reports failure: undecodable
 * input turns into U+FFFD, and a character the code page lacks turns into a question mark. The
 * iconv converters are kept per thread, so concurrent calls share no conversion state.
 */
#include "platform/Codepage.h"

#include <cerrno>
#include <iconv.h>

namespace kovra {

namespace {

constexpr char ansiCodepage[] = "CP936";
constexpr char32_t replacementCharacter = 0xFFFD;

// Decodes UTF-16 into code points; an unpaired surrogate becomes U+FFFD.
std::u32string codePointsOf(std::u16string_view text) {
    std::u32string points;
    points.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate counts only with a low one right behind it. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and the extra step skips the second unit.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            points.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            points.push_back(replacementCharacter);
        } else {
            points.push_back(unit);
        }
    }
    return points;
}

// Reverses the pairing above: 0x1F600 less 0x10000 is 0xF600, whose upper bits give D83D and lower
// ten bits DE00. The point is not checked, so callers must pass no surrogates and nothing above
// 0x10FFFF.
void appendUtf16(std::u16string& out, char32_t point) {
    if (point >= 0x10000) {
        point -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(point));
    }
}

// Puts six bits in each continuation byte and the rest in the lead: U+20AC becomes E2 82 AC. Like
// appendUtf16(), it relies on the decoders for valid points.
void appendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

// The smallest code point that needs a sequence of each length: anything
// below it is an overlong form, which UTF-8 forbids (it would let one
// character hide behind another's bytes).
constexpr char32_t smallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
// Four-byte sequences can spell larger numbers: F4 90 80 80 decodes to 0x110000 and is refused.
constexpr char32_t lastCodePoint = 0x10FFFF;

// Three bytes can spell a surrogate, as ED A0 80 does for 0xD800; let through, it would put a lone
// unit into UTF-16 output.
bool isSurrogate(char32_t point) {
    return point >= 0xD800 && point <= 0xDFFF;
}

// A decoded sequence names a character only when it is in the shortest form,
// in Unicode's range and not a surrogate half; UTF-16 has no units for the
// rest.
bool isScalarValue(char32_t point, int length) {
    return point >= smallestOfLength[length] && point <= lastCodePoint && !isSurrogate(point);
}

// Decodes UTF-8 into code points; a malformed sequence becomes U+FFFD.
std::u32string codePointsOf(std::string_view text) {
    std::u32string points;
    points.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length. Zero marks a byte that cannot start a
        // sequence: a continuation byte, or F8 and above.
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        // The length check also keeps the loop below inside the text. A sequence cut off at the
        // end gives one U+FFFD per byte, so a final E2 82 yields two.
        if (length == 0 || i + length > text.size()) {
            points.push_back(replacementCharacter);
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        valid = valid && (length == 1 || isScalarValue(point, length));
        points.push_back(valid ? point : replacementCharacter);
        // After a bad sequence only the lead is skipped, so characters behind it are not lost: E2
        // 41 42 gives U+FFFD, A, B.
        i += valid ? length : 1;
    }
    return points;
}

// Owns one iconv descriptor. If it could not be opened, every convert() returns false and the
// callers use their replacement characters.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~Iconv() {
        if (m_handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_handle);
    }
    // Converts one whole sequence; false when it cannot be converted.
    bool convert(const char* input, std::size_t length, std::string& output) {
        if (m_handle == reinterpret_cast<iconv_t>(-1))
            return false;
        // Clears whatever state an earlier failed conversion left behind.
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* in = const_cast<char*>(input);
        char* out = buffer;
        std::size_t inLeft = length;
        std::size_t outLeft = sizeof buffer;
        // Failure covers invalid input, an incomplete character and a result larger than the
        // buffer. Output is appended only after this test, so a failed attempt leaves it untouched
        // and the caller can try again with the same string.
        if (iconv(m_handle, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return false;
        output.append(buffer, sizeof buffer - outLeft);
        return true;
    }

private:
    iconv_t m_handle;
};

std::string codePointsToAnsi(const std::u32string& points) {
    // Opening a converter loads the code page's tables: once per thread, not
    // per text (convert() resets its state before each character).
    thread_local Iconv toAnsi(ansiCodepage, "UTF-32LE");
    std::string bytes;
    bytes.reserve(points.size() * 2);
    for (char32_t point : points) {
        // ASCII is the same single byte in the code page, so it needs no converter.
        if (point < 0x80) {
            bytes.push_back(static_cast<char>(point));
            continue;
        }
        // The lowest byte goes first, as UTF-32LE demands on any machine: U+20AC is passed as AC
        // 20 00 00.
        const char raw[4] = {static_cast<char>(point & 0xFF), static_cast<char>((point >> 8) & 0xFF),
                             static_cast<char>((point >> 16) & 0xFF), static_cast<char>(point >> 24)};
        if (!toAnsi.convert(raw, sizeof raw, bytes))
            bytes.push_back('?');
    }
    return bytes;
}

std::u32string ansiToCodePoints(std::string_view bytes) {
    thread_local Iconv fromAnsi("UTF-32LE", ansiCodepage);
    std::u32string points;
    points.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            points.push_back(lead);
            ++i;
            continue;
        }
        // GBK characters are one or two bytes; try the pair first.
        std::string decoded;
        // A failed pair leaves decoded empty, so the single-byte attempt starts clean. If both
        // fail, one byte is replaced and the next gets its own chance as a lead.
        if (i + 1 < bytes.size() && fromAnsi.convert(bytes.data() + i, 2, decoded)) {
            i += 2;
        } else if (fromAnsi.convert(bytes.data() + i, 1, decoded)) {
            i += 1;
        } else {
            points.push_back(replacementCharacter);
            ++i;
            continue;
        }
        // Each four bytes form one code point, lowest byte first. The loop allows for several,
        // since two input bytes may also convert as two separate characters.
        for (std::size_t k = 0; k + 3 < decoded.size(); k += 4) {
            points.push_back(static_cast<unsigned char>(decoded[k]) |
                             (static_cast<unsigned char>(decoded[k + 1]) << 8) |
                             (static_cast<unsigned char>(decoded[k + 2]) << 16) |
                             (static_cast<char32_t>(static_cast<unsigned char>(decoded[k + 3])) << 24));
        }
    }
    return points;
}

} // namespace

std::string Codepage::utf16ToAnsi(std::u16string_view text) {
    return codePointsToAnsi(codePointsOf(text));
}

std::string Codepage::utf8ToAnsi(std::string_view text) {
    return codePointsToAnsi(codePointsOf(text));
}

std::u16string Codepage::ansiToUtf16(std::string_view bytes) {
    std::u16string text;
    for (char32_t point : ansiToCodePoints(bytes))
        appendUtf16(text, point);
    return text;
}

std::string Codepage::ansiToUtf8(std::string_view bytes) {
    std::string text;
    for (char32_t point : ansiToCodePoints(bytes))
        appendUtf8(text, point);
    return text;
}

std::u16string Codepage::utf8ToUtf16(std::string_view text) {
    std::u16string result;
    for (char32_t point : codePointsOf(text))
        appendUtf16(result, point);
    return result;
}

// A lone surrogate comes out as EF BF BD, the UTF-8 form of U+FFFD, so the result is valid UTF-8
// for any input.
std::string Codepage::utf16ToUtf8(std::u16string_view text) {
    std::string result;
    for (char32_t point : codePointsOf(text))
        appendUtf8(result, point);
    return result;
}

} // namespace kovra
