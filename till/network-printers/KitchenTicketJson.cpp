#include "till/network-printers/KitchenTicketJson.h"

#include <rapidjson/document.h>

namespace kovra {

namespace {

std::string stringMember(const rapidjson::Value& object, const char* name) {
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString())
        return {};
    return {member->value.GetString(), member->value.GetStringLength()};
}

std::int32_t integerMember(const rapidjson::Value& object, const char* name) {
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsInt())
        return 0;
    return member->value.GetInt();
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
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject())
        return std::nullopt;
    KitchenTaskItem item;
    item.slot = integerMember(document, "slot");
    item.head = stringMember(document, "head");
    item.text = stringMember(document, "text");
    item.size = stringMember(document, "size");
    item.feed = integerMember(document, "feed");
    const auto cut = document.FindMember("cut");
    item.cut = cut != document.MemberEnd() && cut->value.IsBool() && cut->value.GetBool();
    item.alert = integerMember(document, "alert");
    if (address)
        *address = stringMember(document, "address");
    return item;
}

} // namespace kovra
