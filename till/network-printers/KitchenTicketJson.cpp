#include "till/network-printers/KitchenTicketJson.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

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

} // namespace

std::string KitchenTicketJson::write(const KitchenTaskItem& item, std::string_view address) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    const auto string = [&](const char* name, std::string_view value) {
        writer.Key(name);
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    };
    writer.StartObject();
    writer.Key("slot");
    writer.Int(item.slot);
    string("address", address);
    string("head", item.head);
    string("text", item.text);
    string("size", item.size);
    writer.Key("feed");
    writer.Int(item.feed);
    writer.Key("cut");
    writer.Bool(item.cut);
    writer.Key("alert");
    writer.Int(item.alert);
    writer.EndObject();
    return {text.GetString(), text.GetSize()};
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
