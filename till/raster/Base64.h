#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovra {

// Standard Base64 (RFC 4648 alphabet, '=' padding), read strictly: the page
// sends the text of a whole image file, and anything else in it (a data-URL
// prefix, line breaks, spaces) means the text is not such an image.
class Base64 {
public:
    // The decoded bytes; none when the text is not strict Base64. An empty
    // text decodes to no bytes.
    static std::optional<std::string> decode(std::string_view text);
};

} // namespace kovra
