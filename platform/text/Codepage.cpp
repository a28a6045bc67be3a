#include "platform/text/Codepage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace kovra {

namespace {

constexpr char ansiCodepage[] = "CP936";
constexpr char32_t replacementCharacter = 0xFFFD;
constexpr char32_t firstNonAscii = 0x80;
constexpr char32_t firstSupplementary = 0x10000;

// The smallest code point that needs a sequence of each length: anything
// below it is an overlong form, which UTF-8 forbids (it would let one
// character hide behind another's bytes).
constexpr char32_t smallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
constexpr char32_t lastCodePoint = 0x10FFFF;

bool isSurrogate(char32_t point) {
    return point >= 0xD800 && point <= 0xDFFF;
}

// A decoded sequence names a character only when it is in the shortest form,
// in Unicode's range and not a surrogate half; UTF-16 has no units for the
// rest.
bool isScalarValue(char32_t point, int length) {
    return point >= smallestOfLength[length] && point <= lastCodePoint && !isSurrogate(point);
}

int utf8SequenceLength(unsigned char lead) {
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
}

// The character at `i`, moving `i` past it; a malformed sequence is U+FFFD
// for its first byte alone, so that the bytes after it are read afresh.
char32_t decodeUtf8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = utf8SequenceLength(lead);
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return replacementCharacter;
    }
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = true;
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = valid && (next & 0xC0) == 0x80;
        point = (point << 6) | (next & 0x3F);
    }
    valid = valid && (length == 1 || isScalarValue(point, length));
    i += valid ? static_cast<std::size_t>(length) : 1;
    return valid ? point : replacementCharacter;
}

// The character at `i`, moving `i` past it; an unpaired surrogate is U+FFFD.
char32_t decodeUtf16(std::u16string_view text, std::size_t& i) {
    const char16_t unit = text[i++];
    if (unit >= 0xD800 && unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00);
    return isSurrogate(unit) ? replacementCharacter : unit;
}

void appendUtf16(std::u16string& out, char32_t point) {
    if (point >= 0x10000) {
        point -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(point));
    }
}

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

// Where the run of ASCII bytes that starts at `i` ends, eight bytes a step:
// page text is mostly ASCII, which every conversion here copies unchanged.
template <typename Unit>
std::size_t asciiRunEnd(std::basic_string_view<Unit> text, std::size_t i) {
    if constexpr (sizeof(Unit) == 1) {
        constexpr std::uint64_t highBits = 0x8080808080808080ull;
        while (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            if (word & highBits)
                break;
            i += 8;
        }
    }
    while (i < text.size() && static_cast<std::make_unsigned_t<Unit>>(text[i]) < firstNonAscii)
        ++i;
    return i;
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~Iconv() {
        if (m_handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_handle);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts one whole sequence; false when it cannot be converted.
    bool convert(const char* input, std::size_t length, std::string& output) {
        if (m_handle == reinterpret_cast<iconv_t>(-1))
            return false;
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* in = const_cast<char*>(input);
        char* out = buffer;
        std::size_t inLeft = length;
        std::size_t outLeft = sizeof buffer;
        if (iconv(m_handle, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return false;
        output.append(buffer, sizeof buffer - outLeft);
        return true;
    }

private:
    iconv_t m_handle;
};

// One code point's bytes in the code page, as iconv gives them.
bool convertToAnsi(Iconv& toAnsi, char32_t point, std::string& bytes) {
    const char raw[4] = {static_cast<char>(point & 0xFF), static_cast<char>((point >> 8) & 0xFF),
                         static_cast<char>((point >> 16) & 0xFF), static_cast<char>(point >> 24)};
    return toAnsi.convert(raw, sizeof raw, bytes);
}

// The code page's bytes of every character of the Basic Multilingual Plane,
// asked of iconv once per block of 256 characters, the first time a text
// holds one of them: a receipt's characters then cost a table look-up each
// instead of a call into iconv. The table holds what iconv answers, so the
// bytes are the same as converting each character by itself.
class AnsiTable {
public:
    struct Entry {
        static constexpr std::uint8_t longerThanTwo = 0xFF; // left to iconv each time

        std::uint8_t length = 0; // 0: the code page has no such character
        std::array<char, 2> bytes{};
    };

    static AnsiTable& instance() {
        static AnsiTable table;
        return table;
    }

    const Entry& entryOf(char32_t point) {
        const std::size_t blockIndex = point >> 8;
        const Block* block = m_blocks[blockIndex].load(std::memory_order_acquire);
        if (!block)
            block = publish(blockIndex);
        return (*block)[point & 0xFF];
    }

    AnsiTable(const AnsiTable&) = delete;
    AnsiTable& operator=(const AnsiTable&) = delete;

private:
    using Block = std::array<Entry, 256>;
    static constexpr std::size_t blockCount = firstSupplementary >> 8;

    AnsiTable() = default;

    // Threads that meet a new block at once each build it; one copy is kept,
    // owned by the slot of the thread that published it (each slot is written
    // once, by that thread alone).
    const Block* publish(std::size_t blockIndex) {
        auto built = buildBlock(blockIndex);
        const Block* expected = nullptr;
        if (!m_blocks[blockIndex].compare_exchange_strong(expected, built.get(), std::memory_order_acq_rel))
            return expected;
        m_owned[blockIndex] = std::move(built);
        return m_owned[blockIndex].get();
    }

    static std::unique_ptr<Block> buildBlock(std::size_t blockIndex) {
        auto block = std::make_unique<Block>();
        Iconv toAnsi(ansiCodepage, "UTF-32LE");
        std::string bytes;
        for (std::size_t low = 0; low < 256; ++low) {
            bytes.clear();
            Entry& entry = (*block)[low];
            if (!convertToAnsi(toAnsi, static_cast<char32_t>((blockIndex << 8) | low), bytes))
                continue;
            if (bytes.size() > entry.bytes.size()) {
                entry.length = Entry::longerThanTwo;
                continue;
            }
            entry.length = static_cast<std::uint8_t>(bytes.size());
            std::copy(bytes.begin(), bytes.end(), entry.bytes.begin());
        }
        return block;
    }

    std::array<std::atomic<const Block*>, blockCount> m_blocks{};
    std::array<std::unique_ptr<const Block>, blockCount> m_owned;
};

// Where converted bytes go. For JSON text, the second byte of a GBK
// character can be the byte of '\', which a JSON reader would take as an
// escape and so garble the text or reject the document: written twice
// ("\\"), it reads back as that one byte. A lead byte pairs with whatever byte
// follows it in the output, as a reader of the bytes pairs them.
template <bool doubleTrailBackslash>
class AnsiOutput {
public:
    explicit AnsiOutput(std::size_t expectedSize) { m_bytes.resize(expectedSize + slack); }

    void appendAscii(const char* run, std::size_t length) {
        if (length == 0)
            return;
        reserve(length + 1);
        if (doubleTrailBackslash && m_leadPending) {
            appendByte(*run++);
            --length;
        }
        std::memcpy(m_bytes.data() + m_used, run, length);
        m_used += length;
    }

    void appendCharacter(const char* bytes, std::size_t length) {
        reserve(2 * length);
        for (std::size_t k = 0; k < length; ++k)
            appendByte(bytes[k]);
    }

    std::string take() && {
        m_bytes.resize(m_used);
        return std::move(m_bytes);
    }

private:
    static constexpr std::size_t slack = 32;
    static constexpr char backslash = '\\';

    static bool isGbkLeadByte(char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value >= 0x81 && value <= 0xFE;
    }

    void reserve(std::size_t more) {
        if (m_bytes.size() - m_used < more)
            m_bytes.resize(std::max(2 * m_bytes.size(), m_used + more));
    }

    void appendByte(char byte) {
        m_bytes[m_used++] = byte;
        if constexpr (doubleTrailBackslash) {
            if (m_leadPending) {
                if (byte == backslash)
                    m_bytes[m_used++] = backslash;
                m_leadPending = false;
            } else {
                m_leadPending = isGbkLeadByte(byte);
            }
        }
    }

    std::string m_bytes;
    std::size_t m_used = 0;
    bool m_leadPending = false;
};

template <bool doubleTrailBackslash>
void appendAnsiCharacter(AnsiOutput<doubleTrailBackslash>& output, char32_t point) {
    static constexpr char defaultCharacter = '?';
    if (point < firstSupplementary) {
        const AnsiTable::Entry& entry = AnsiTable::instance().entryOf(point);
        if (entry.length != AnsiTable::Entry::longerThanTwo) {
            if (entry.length == 0)
                output.appendCharacter(&defaultCharacter, 1);
            else
                output.appendCharacter(entry.bytes.data(), entry.length);
            return;
        }
    }
    // Beyond the table (emoji, in practice, which the code page lacks).
    // Opening a converter loads the code page's tables: once per thread.
    thread_local Iconv toAnsi(ansiCodepage, "UTF-32LE");
    std::string bytes;
    if (convertToAnsi(toAnsi, point, bytes))
        output.appendCharacter(bytes.data(), bytes.size());
    else
        output.appendCharacter(&defaultCharacter, 1);
}

// One pass from UTF-8 or UTF-16: ASCII runs are copied whole, every other
// character is looked up.
template <bool doubleTrailBackslash, typename Unit>
std::string toAnsi(std::basic_string_view<Unit> text) {
    AnsiOutput<doubleTrailBackslash> output(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t runEnd = asciiRunEnd(text, i);
        if constexpr (sizeof(Unit) == 1) {
            output.appendAscii(text.data() + i, runEnd - i);
        } else {
            for (; i < runEnd; ++i) {
                const char byte = static_cast<char>(text[i]);
                output.appendAscii(&byte, 1);
            }
        }
        i = runEnd;
        if (i == text.size())
            break;
        if constexpr (sizeof(Unit) == 1)
            appendAnsiCharacter(output, decodeUtf8(text, i));
        else
            appendAnsiCharacter(output, decodeUtf16(text, i));
    }
    return std::move(output).take();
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
        if (i + 1 < bytes.size() && fromAnsi.convert(bytes.data() + i, 2, decoded)) {
            i += 2;
        } else if (fromAnsi.convert(bytes.data() + i, 1, decoded)) {
            i += 1;
        } else {
            points.push_back(replacementCharacter);
            ++i;
            continue;
        }
        for (std::size_t k = 0; k + 3 < decoded.size(); k += 4) {
            points.push_back(static_cast<unsigned char>(decoded[k]) |
                             (static_cast<unsigned char>(decoded[k + 1]) << 8) |
                             (static_cast<unsigned char>(decoded[k + 2]) << 16) |
                             (static_cast<char32_t>(static_cast<unsigned char>(decoded[k + 3])) << 24));
        }
    }
    return points;
}

bool isAscii(std::string_view bytes) {
    return asciiRunEnd(bytes, 0) == bytes.size();
}

} // namespace

std::string Codepage::utf16ToGbk(std::u16string_view text) {
    return toAnsi<false>(text);
}

std::string Codepage::toGbk(std::string_view text) {
    return toAnsi<false>(text);
}

std::string Codepage::toGbkJson(std::string_view json) {
    return toAnsi<true>(json);
}

std::u16string Codepage::gbkToUtf16(std::string_view bytes) {
    // Printer names, addresses and models are ASCII: widened as they are.
    if (isAscii(bytes))
        return std::u16string(bytes.begin(), bytes.end());
    std::u16string text;
    for (char32_t point : ansiToCodePoints(bytes))
        appendUtf16(text, point);
    return text;
}

std::string Codepage::gbkToUtf8(std::string_view bytes) {
    if (isAscii(bytes))
        return std::string(bytes);
    std::string text;
    for (char32_t point : ansiToCodePoints(bytes))
        appendUtf8(text, point);
    return text;
}

std::u16string Codepage::utf8ToUtf16(std::string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        appendUtf16(result, decodeUtf8(text, i));
    return result;
}

std::string Codepage::utf16ToUtf8(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        appendUtf8(result, decodeUtf16(text, i));
    return result;
}

} // namespace kovra
