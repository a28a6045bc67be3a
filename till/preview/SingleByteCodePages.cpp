#include "till/preview/SingleByteCodePages.h"

#include <iconv.h>

#include <array>
#include <string_view>

namespace kovra::preview {

namespace {

struct CodePage {
    int number;
    const char* iconvName;
};

// The ESC t table. Pages that glibc's iconv does not have (PC853, PC720,
// the Thai and TCVN pages, PC1098) are left out and print '?'.
constexpr CodePage codePages[] = {
    {0, "CP437"},   {1, "SHIFT_JIS"}, {2, "CP850"},       {3, "CP860"},        {4, "CP863"},   {5, "CP865"},
    {11, "IBM851"}, {13, "CP857"},    {14, "CP737"},      {15, "ISO-8859-7"},  {16, "CP1252"}, {17, "CP866"},
    {18, "CP852"},  {19, "CP858"},    {33, "CP775"},      {34, "CP855"},       {35, "CP861"},  {36, "CP862"},
    {37, "CP864"},  {38, "CP869"},    {39, "ISO-8859-2"}, {40, "ISO-8859-15"}, {42, "CP774"},  {43, "CP772"},
    {44, "CP1125"}, {45, "CP1250"},   {46, "CP1251"},     {47, "CP1253"},      {48, "CP1254"}, {49, "CP1255"},
    {50, "CP1256"}, {51, "CP1257"},   {52, "CP1258"},     {53, "RK1048"},
};

constexpr int katakana = 1;

const char* iconvNameOf(int page) {
    for (const CodePage& codePage : codePages)
        if (codePage.number == page)
            return codePage.iconvName;
    return nullptr;
}

std::string decode(const char* iconvName, std::uint8_t byte) {
    const iconv_t converter = iconv_open("UTF-8", iconvName);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return {};
    char in[1] = {static_cast<char>(byte)};
    char out[16];
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const std::size_t converted = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1) || inLeft != 0)
        return {};
    return std::string(out, static_cast<std::size_t>(outAt - out));
}

// ESC R n: the characters each set puts at # $ @ [ \ ] ^ ` { | } ~.
constexpr std::string_view internationalPositions = "#$@[\\]^`{|}~";
constexpr std::array<std::array<const char*, internationalPositionCount>, 18> internationalSets = {{
    {"#", "$", "@", "[", "\\", "]", "^", "`", "{", "|", "}", "~"}, // USA
    {"#", "$", "à", "°", "ç", "§", "^", "`", "é", "ù", "è", "¨"},  // France
    {"#", "$", "§", "Ä", "Ö", "Ü", "^", "`", "ä", "ö", "ü", "ß"},  // Germany
    {"£", "$", "@", "[", "\\", "]", "^", "`", "{", "|", "}", "~"}, // United Kingdom
    {"#", "$", "@", "Æ", "Ø", "Å", "^", "`", "æ", "ø", "å", "~"},  // Denmark I
    {"#", "¤", "É", "Ä", "Ö", "Å", "Ü", "é", "ä", "ö", "å", "ü"},  // Sweden
    {"#", "$", "@", "°", "\\", "é", "^", "ù", "à", "ò", "è", "ì"}, // Italy
    {"₧", "$", "@", "¡", "Ñ", "¿", "^", "`", "¨", "ñ", "}", "~"},  // Spain I
    {"#", "$", "@", "[", "¥", "]", "^", "`", "{", "|", "}", "~"},  // Japan
    {"#", "¤", "É", "Æ", "Ø", "Å", "Ü", "é", "æ", "ø", "å", "ü"},  // Norway
    {"#", "$", "É", "Æ", "Ø", "Å", "Ü", "é", "æ", "ø", "å", "ü"},  // Denmark II
    {"#", "$", "á", "¡", "Ñ", "¿", "é", "`", "í", "ñ", "ó", "ú"},  // Spain II
    {"#", "$", "á", "¡", "Ñ", "¿", "é", "ü", "í", "ñ", "ó", "ú"},  // Latin America
    {"#", "$", "@", "[", "₩", "]", "^", "`", "{", "|", "}", "~"},  // Korea
    {"#", "$", "Ž", "Š", "Đ", "Ć", "Č", "ž", "š", "đ", "ć", "č"},  // Slovenia, Croatia
    {"#", "¥", "@", "[", "\\", "]", "^", "`", "{", "|", "}", "~"}, // China
    {"#", "₫", "@", "[", "\\", "]", "^", "`", "{", "|", "}", "~"}, // Vietnam
    {"#", "$", "@", "[", "\\", "]", "^", "`", "{", "|", "}", "~"}, // Arabia
}};

} // namespace

std::string codePageCharacter(int page, std::uint8_t byte) {
    // The Katakana page has the half-width katakana of JIS X 0201 at 0xA1 to
    // 0xDF, which Shift JIS keeps as single bytes; its other bytes are
    // drawing characters that no iconv page has.
    if (page == katakana && (byte < 0xA1 || byte > 0xDF))
        return "?";
    const char* iconvName = iconvNameOf(page);
    const std::string text = iconvName ? decode(iconvName, byte) : std::string();
    return text.empty() ? "?" : text;
}

int internationalPosition(std::uint8_t byte) {
    const std::size_t position = internationalPositions.find(static_cast<char>(byte));
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

std::string internationalCharacter(int set, std::uint8_t byte) {
    const int position = internationalPosition(byte);
    if (set <= 0 || set >= static_cast<int>(internationalSets.size()) || position < 0)
        return {};
    return internationalSets[static_cast<std::size_t>(set)][static_cast<std::size_t>(position)];
}

} // namespace kovra::preview
