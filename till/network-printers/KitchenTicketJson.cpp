#include "till/network-printers/KitchenTicketJson.h"

#include <exception>

namespace kovra {

namespace {

// The journal's kitchen items are JSON this file wrote: one flat object whose
// members come once each. A member is found by its quoted name and a colon.
std::optional<std::size_t> valueStart(std::string_view json, std::string_view name) {
    const std::string key = "\"" + std::string(name) + "\":";
    const std::size_t at = json.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    return at + key.size();
}

std::string stringMember(std::string_view json, std::string_view name) {
    const auto start = valueStart(json, name);
    if (!start || *start >= json.size() || json[*start] != '"')
        return {};
    std::string value;
    for (std::size_t i = *start + 1; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"')
            return value;
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++i >= json.size())
            return {};
        if (json[i] == 'u' && i + 4 < json.size()) {
            value += static_cast<char>(std::stoi(std::string(json.substr(i + 1, 4)), nullptr, 16) & 0xFF);
            i += 4;
        } else {
            value += json[i];
        }
    }
    return {};
}

std::int32_t integerMember(std::string_view json, std::string_view name) {
    const auto start = valueStart(json, name);
    if (!start)
        return 0;
    try {
        return static_cast<std::int32_t>(std::stol(std::string(json.substr(*start, 12))));
    } catch (const std::exception&) {
        return 0;
    }
}

// The value as a JSON string: quotes, backslashes and control characters
// escaped; other bytes (UTF-8) as they are.
void appendJsonString(std::string& json, std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    json += '"';
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            json += "\\u00";
            json += hex[byte >> 4];
            json += hex[byte & 0xF];
        } else {
            json += c;
        }
    }
    json += '"';
}

} // namespace

std::string KitchenTicketJson::write(const KitchenTaskItem& item, std::string_view address) {
    // Written by hand: a handful of members, and RapidJSON's writer does
    // pointer arithmetic on its empty stack that the sanitizers object to.
    std::string json = "{\"slot\":" + std::to_string(item.slot);
    const auto member = [&json](std::string_view name, std::string_view value) {
        json += ",\"";
        json += name;
        json += "\":";
        appendJsonString(json, value);
    };
    member("address", address);
    member("head", item.head);
    member("text", item.text);
    member("size", item.size);
    json += ",\"feed\":" + std::to_string(item.feed);
    json += std::string(",\"cut\":") + (item.cut ? "true" : "false");
    json += ",\"alert\":" + std::to_string(item.alert) + "}";
    return json;
}

std::optional<KitchenTaskItem> KitchenTicketJson::read(std::string_view json, std::string* address) {
    if (json.empty() || json.front() != '{' || json.back() != '}' || !valueStart(json, "slot"))
        return std::nullopt;
    KitchenTaskItem item;
    item.slot = integerMember(json, "slot");
    item.head = stringMember(json, "head");
    item.text = stringMember(json, "text");
    item.size = stringMember(json, "size");
    item.feed = integerMember(json, "feed");
    const auto cut = valueStart(json, "cut");
    item.cut = cut && json.substr(*cut, 4) == "true";
    item.alert = integerMember(json, "alert");
    if (address)
        *address = stringMember(json, "address");
    return item;
}

} // namespace kovra
