#pragma once

#include <cstdint>
#include <string>

namespace kovra {

enum class AgeStyle {
    Column, // "45s", "3m", "5h": narrow, for the journal's listing
    Words,  // "45 s", "3 min", "5 h", "3 days": in a sentence
};

// How long ago something happened, `ms` milliseconds back, in its largest
// sensible unit.
std::string ageText(std::int64_t ms, AgeStyle style);

} // namespace kovra
