#pragma once

#include <cstdint>
#include <string>

namespace kovra::preview {

// The single-byte code pages that ESC t n selects, numbered as the ESC/POS
// table numbers them (0 PC437, 1 Katakana, 2 PC850, ... 16 WPC1252, 17 PC866,
// 18 PC852, 19 PC858, ...).
inline constexpr int codePageCount = 256;

// The character that `byte` (0x80 and above) stands for in code page `page`,
// as UTF-8 decoded by iconv; "?" where the page is one iconv lacks or has
// no character there.
std::string codePageCharacter(int page, std::uint8_t byte);

// The character that an international character set (ESC R n) puts in place
// of the ASCII `byte`, as UTF-8; empty where the set keeps ASCII's.
std::string internationalCharacter(int set, std::uint8_t byte);

// Which of the dozen bytes the international sets replace `byte` is (0 for
// '#' up to 11 for '~'), or -1 for one that every set keeps.
inline constexpr int internationalPositionCount = 12;
int internationalPosition(std::uint8_t byte);

} // namespace kovra::preview
