#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

// Dotted IPv4 text as the page and the printers' owners write it. Values are
// in host byte order.
class Ipv4Address {
public:
    // The classic inet_aton reading ("192.168.1.50", also the short and octal
    // forms); nullopt for text that is no address at all.
    static std::optional<std::uint32_t> parse(std::string_view text);
    static std::string format(std::uint32_t address);
};

} // namespace kovra
