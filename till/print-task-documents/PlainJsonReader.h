#pragma once

#include <rapidjson/rapidjson.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kovra {

// Reads the plain JSON that pages and the retry queue write, quickly: the
// text is read in place (strings are unescaped over their own text) and
// handed to a handler of the general reader's SAX concept, event for event
// as the general reader (RapidJSON's, in place) would hand it.
//
// Plain means: integers of at most nine digits, strings whose escapes are
// not UTF-16 surrogates, at most `maxDepth` containers open, and nothing
// after the root value but white space. Anything else, valid or not, ends
// the reading with false, part-way, with the text partly rewritten: the
// caller then reads a fresh copy with the general reader, whose answer
// (events or error) is the one that counts. So this reader never accepts a
// text that the general one rejects, nor reads one differently.
template <typename Handler>
class PlainJsonReader {
public:
    static constexpr std::size_t maxDepth = 64;

    PlainJsonReader(char* text, std::size_t length, Handler& handler)
        : m_at(text), m_end(text + length), m_handler(handler) {}

    // True when the whole text was plain JSON and the handler took every
    // event.
    bool read() {
        bool valueNext = true;
        for (;;) {
            skipWhiteSpace();
            if (valueNext) {
                if (!readValue(valueNext))
                    return false;
            } else if (m_depth == 0) {
                return m_at == m_end;
            } else if (!readAfterElement(valueNext)) {
                return false;
            }
        }
    }

private:
    static constexpr std::uint64_t everyByte(std::uint8_t byte) { return 0x0101010101010101ull * byte; }

    char peek() const { return m_at < m_end ? *m_at : '\0'; }

    static bool isAboveSpace(char c) { return static_cast<unsigned char>(c) > ' '; }

    static char closerOf(char opener) { return opener == '{' ? '}' : ']'; }

    void skipWhiteSpace() {
        if (m_at < m_end && isAboveSpace(*m_at))
            return; // the common case: a token follows at once
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    // A value where one is due: a scalar read whole, or a container opened
    // (and its first key read). `valueNext` tells whether a value is due
    // next.
    bool readValue(bool& valueNext) {
        const char opener = peek();
        if (opener != '{' && opener != '[') {
            valueNext = false;
            return readScalar();
        }
        ++m_at;
        const bool isObject = opener == '{';
        if (!open(opener) || !(isObject ? m_handler.StartObject() : m_handler.StartArray()))
            return false;
        skipWhiteSpace();
        if (peek() == closerOf(opener))
            return close(valueNext, true);
        if (isObject)
            return readKey(valueNext);
        valueNext = true;
        return true;
    }

    // After an element of the open container: a comma and the next
    // element, or the container's end.
    bool readAfterElement(bool& valueNext) {
        const bool inObject = m_open[m_depth - 1] == '{';
        const char next = peek();
        if (next == closerOf(m_open[m_depth - 1]))
            return close(valueNext, false);
        if (next != ',')
            return false;
        ++m_at;
        ++m_counts[m_depth - 1];
        if (!inObject) {
            valueNext = true;
            return true;
        }
        skipWhiteSpace();
        return readKey(valueNext);
    }

    bool open(char container) {
        if (m_depth == maxDepth)
            return false;
        m_open[m_depth] = container;
        m_counts[m_depth] = 1; // counted as the general reader does, from the first element on
        ++m_depth;
        return true;
    }

    // At the open container's closing bracket.
    bool close(bool& valueNext, bool empty) {
        ++m_at;
        --m_depth;
        valueNext = false;
        const rapidjson::SizeType count = empty ? 0 : m_counts[m_depth];
        return m_open[m_depth] == '{' ? m_handler.EndObject(count) : m_handler.EndArray(count);
    }

    bool readKey(bool& valueNext) {
        std::string_view key;
        if (peek() != '"' || !readString(key) || !m_handler.Key(key.data(), size(key), false))
            return false;
        skipWhiteSpace();
        if (peek() != ':')
            return false;
        ++m_at;
        valueNext = true;
        return true;
    }

    bool readScalar() {
        switch (peek()) {
        case '"': {
            std::string_view text;
            return readString(text) && m_handler.String(text.data(), size(text), false);
        }
        case 't':
            return readLiteral("true") && m_handler.Bool(true);
        case 'f':
            return readLiteral("false") && m_handler.Bool(false);
        case 'n':
            return readLiteral("null") && m_handler.Null();
        default:
            return readInteger();
        }
    }

    static rapidjson::SizeType size(std::string_view text) {
        return static_cast<rapidjson::SizeType>(text.size());
    }

    bool readLiteral(std::string_view literal) {
        if (static_cast<std::size_t>(m_end - m_at) < literal.size() ||
            std::memcmp(m_at, literal.data(), literal.size()) != 0)
            return false;
        m_at += literal.size();
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // An integer of at most nine digits, without fraction or exponent:
    // negative ones as Int, others as Uint, as the general reader hands
    // them.
    bool readInteger() {
        const bool negative = peek() == '-';
        if (negative)
            ++m_at;
        const char* digits = m_at;
        std::uint32_t value = 0;
        while (m_at < m_end && isDigit(*m_at) && m_at - digits < 10)
            value = value * 10 + static_cast<std::uint32_t>(*m_at++ - '0');
        const std::ptrdiff_t count = m_at - digits;
        if (count == 0 || count > 9 || (*digits == '0' && count > 1))
            return false;
        const char next = peek();
        if (isDigit(next) || next == '.' || next == 'e' || next == 'E')
            return false;
        return negative ? m_handler.Int(-static_cast<int>(value)) : m_handler.Uint(value);
    }

    static bool isSpecialInString(char c) {
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    }

    // A mark in the top bit of each byte of the word that is a quote, a
    // backslash or a control character; exact for the lowest marked byte
    // (marks above it may be false), which is all findSpecial needs.
    static std::uint64_t specialMarks(std::uint64_t word) {
        const auto belowMarks = [word](std::uint8_t bound) {
            return (word - everyByte(bound)) & ~word & everyByte(0x80);
        };
        const auto zeroMarks = [](std::uint64_t w) { return (w - everyByte(0x01)) & ~w & everyByte(0x80); };
        return zeroMarks(word ^ everyByte('"')) | zeroMarks(word ^ everyByte('\\')) | belowMarks(0x20);
    }

    // The first quote, backslash or control character from `from` on, eight
    // bytes at a time; the end when there is none.
    char* findSpecial(char* from) const {
        while (m_end - from >= 8) {
            std::uint64_t word;
            std::memcpy(&word, from, sizeof word);
            if (const std::uint64_t marks = specialMarks(word)) {
                if constexpr (std::endian::native == std::endian::little)
                    return from + (std::countr_zero(marks) >> 3); // the lowest byte comes first
                else
                    break;
            }
            from += 8;
        }
        while (from < m_end && !isSpecialInString(*from))
            ++from;
        return from;
    }

    // At the opening quote. The unescaped text is written over the string's
    // own text, which is never shorter.
    bool readString(std::string_view& text) {
        char* const begin = m_at + 1;
        char* read = begin;
        char* write = begin;
        for (;;) {
            char* const special = findSpecial(read);
            if (special == m_end)
                return false;
            if (write != read)
                std::memmove(write, read, static_cast<std::size_t>(special - read));
            write += special - read;
            read = special;
            if (*read == '"') {
                text = std::string_view(begin, static_cast<std::size_t>(write - begin));
                m_at = read + 1;
                return true;
            }
            if (*read != '\\' || !unescape(read, write))
                return false;
        }
    }

    static int hexValue(char c) {
        if (isDigit(c))
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // What a one-letter escape stands for; NUL for none.
    static char meaningOf(char escaped) {
        switch (escaped) {
        case '"':
        case '\\':
        case '/':
            return escaped;
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return '\0';
        }
    }

    // At a backslash: its character written, both moved past it.
    bool unescape(char*& read, char*& write) const {
        if (m_end - read < 2)
            return false;
        const char escaped = read[1];
        if (escaped != 'u') {
            const char meaning = meaningOf(escaped);
            if (meaning == '\0')
                return false;
            *write++ = meaning;
            read += 2;
            return true;
        }
        if (m_end - read < 6)
            return false;
        unsigned point = 0;
        for (int k = 2; k < 6; ++k) {
            const int digit = hexValue(read[k]);
            if (digit < 0)
                return false;
            point = point * 16 + static_cast<unsigned>(digit);
        }
        if (point >= 0xD800 && point <= 0xDFFF)
            return false;
        writeUtf8(point, write);
        read += 6;
        return true;
    }

    static void writeUtf8(unsigned point, char*& write) {
        if (point < 0x80) {
            *write++ = static_cast<char>(point);
        } else if (point < 0x800) {
            *write++ = static_cast<char>(0xC0 | (point >> 6));
            *write++ = static_cast<char>(0x80 | (point & 0x3F));
        } else {
            *write++ = static_cast<char>(0xE0 | (point >> 12));
            *write++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            *write++ = static_cast<char>(0x80 | (point & 0x3F));
        }
    }

    char* m_at;
    char* const m_end;
    Handler& m_handler;
    std::size_t m_depth = 0;
    std::array<char, maxDepth> m_open{};
    std::array<rapidjson::SizeType, maxDepth> m_counts{};
};

} // namespace kovra
