/*
 * Converts the messages between the till's UI process and its web processes to and from GVariants.
 * Each unpack function first checks the exact type its pack function produces, so a null or
 * differently shaped value gives nullopt. Printer health travels as JSON text inside a single
 * string, so its parser must check members and types itself. A result is either complete or
 * absent, and it owns copies of its strings, so it may outlive the variant.
 */
#include "till/bridge/BridgeProtocol.h"

#include <cstring>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kovra::BridgeProtocol {

GVariant* packStartupData(const StartupData& data) {
    GVariantBuilder origins;
    g_variant_builder_init(&origins, G_VARIANT_TYPE("as"));
    for (const std::string& origin : data.trustedOrigins)
        g_variant_builder_add(&origins, "s", origin.c_str());
    // The "as" format takes the builder's address and ends the builder, so origins needs no
    // cleanup and must not be used afterwards. The variant returned has a floating reference,
    // which the receiver takes over.
    return g_variant_new("(ssas)", data.helperProgram.c_str(), data.pageFolder.c_str(), &origins);
}

std::optional<StartupData> unpackStartupData(GVariant* variant) {
    // g_variant_get requires a format that matches the value, so the type has to be checked before
    // anything is read.
    if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE("(ssas)")))
        return std::nullopt;
    StartupData data;
    const char* helper = nullptr;
    const char* pageFolder = nullptr;
    GVariantIter* origins = nullptr;
    // The ampersands borrow the strings from the variant, so they are copied and not freed. The
    // iterator is allocated and has to be freed.
    g_variant_get(variant, "(&s&sas)", &helper, &pageFolder, &origins);
    data.helperProgram = helper;
    data.pageFolder = pageFolder;
    const char* origin = nullptr;
    while (g_variant_iter_loop(origins, "&s", &origin))
        data.trustedOrigins.emplace_back(origin);
    g_variant_iter_free(origins);
    return data;
}

GVariant* packFocusedNodeChanged(bool editable) {
    return g_variant_new("(b)", editable);
}

std::optional<bool> unpackFocusedNodeChanged(GVariant* parameters) {
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return std::nullopt;
    // The "b" format writes a gboolean, which is an int; the address of a C++ bool would be too
    // small for it.
    gboolean editable = FALSE;
    g_variant_get(parameters, "(b)", &editable);
    return editable != FALSE;
}

GVariant* packConsoleEntry(const ConsoleEntry& entry) {
    return g_variant_new("(ssu)", entry.message.c_str(), entry.source.c_str(), entry.line);
}

std::optional<ConsoleEntry> unpackConsoleEntry(GVariant* parameters) {
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssu)")))
        return std::nullopt;
    const char* message = nullptr;
    const char* source = nullptr;
    // The "u" format stores exactly 32 bits through this pointer.
    guint32 line = 0;
    g_variant_get(parameters, "(&s&su)", &message, &source, &line);
    return ConsoleEntry{message, source, line};
}

namespace {

// These words are what travels between the processes. Packing and unpacking share them, so both
// ends have to be built with the same ones.
constexpr char printAction[] = "print";
constexpr char discardAction[] = "discard";

// GVariant strings and the JSON writer both want valid UTF-8; a journal line
// cut in the middle of a character must not lose the whole report.
std::string validUtf8(const std::string& text) {
    // Broken bytes are replaced, not dropped: 41 E2 82, a character cut short, comes back as A
    // followed by replacement characters. The returned std::string is a copy made before the glib
    // buffer is freed.
    g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    return valid;
}

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(JsonWriter& writer, const char* key, const std::string& value) {
    writer.Key(key);
    const std::string valid = validUtf8(value);
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

// parseTicket requires each of these members under the same name and type, so a change here needs
// the same change there.
void writeTicket(JsonWriter& writer, const PrinterHealthMessage::Ticket& ticket) {
    writer.StartObject();
    writer.Key("id");
    writer.Int64(ticket.id);
    writeString(writer, "state", ticket.state);
    writeString(writer, "firstLine", ticket.firstLine);
    writer.Key("ageSeconds");
    writer.Int64(ticket.ageSeconds);
    writer.EndObject();
}

using JsonValue = rapidjson::Value;

// A missing member and one of the wrong type look the same to the caller. Taking the length from
// the value keeps text after an escaped null character.
std::optional<std::string> stringMember(const JsonValue& object, const char* key) {
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsString())
        return std::nullopt;
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

// Only whole numbers in the 64-bit range count: 5 is accepted, 5.0 and "5" are not.
std::optional<std::int64_t> integerMember(const JsonValue& object, const char* key) {
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsInt64())
        return std::nullopt;
    return member->value.GetInt64();
}

std::optional<bool> booleanMember(const JsonValue& object, const char* key) {
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsBool())
        return std::nullopt;
    return member->value.GetBool();
}

// The pointer leads into the parsed document and is valid only as long as that document is.
const JsonValue* arrayMember(const JsonValue& object, const char* key) {
    const auto member = object.FindMember(key);
    return member != object.MemberEnd() && member->value.IsArray() ? &member->value : nullptr;
}

std::optional<PrinterHealthMessage::Ticket> parseTicket(const JsonValue& value) {
    if (!value.IsObject())
        return std::nullopt;
    const auto id = integerMember(value, "id");
    const auto state = stringMember(value, "state");
    const auto firstLine = stringMember(value, "firstLine");
    const auto age = integerMember(value, "ageSeconds");
    if (!id || !state || !firstLine || !age)
        return std::nullopt;
    return PrinterHealthMessage::Ticket{*id, *state, *firstLine, *age};
}

} // namespace

std::string printerHealthJson(const PrinterHealthMessage& message) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writeString(writer, "printer", message.printer);
    writer.Key("online");
    writer.Bool(message.online);
    writer.Key("reasons");
    writer.StartArray();
    for (const std::string& reason : message.reasons) {
        const std::string valid = validUtf8(reason);
        writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
    }
    writer.EndArray();
    writer.Key("waiting");
    writer.Int64(message.waiting);
    writer.Key("tickets");
    writer.StartArray();
    for (const PrinterHealthMessage::Ticket& ticket : message.tickets)
        writeTicket(writer, ticket);
    writer.EndArray();
    writeString(writer, "journalProblem", message.journalProblem);
    writer.Key("cancelled");
    writer.Bool(message.cancelled);
    writer.EndObject();
    // The result is copied out because the buffer ends with this function.
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::optional<PrinterHealthMessage> parsePrinterHealthJson(std::string_view json) {
    rapidjson::Document document;
    // Iterative: nesting, however deep, costs no stack.
    document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject())
        return std::nullopt;
    PrinterHealthMessage message;
    const auto printer = stringMember(document, "printer");
    const auto online = booleanMember(document, "online");
    const auto waiting = integerMember(document, "waiting");
    const auto journalProblem = stringMember(document, "journalProblem");
    const auto cancelled = booleanMember(document, "cancelled");
    const JsonValue* reasons = arrayMember(document, "reasons");
    const JsonValue* tickets = arrayMember(document, "tickets");
    // Every member is required, so a missing one is never replaced by the struct's default.
    // Members with other names are ignored.
    if (!printer || !online || !waiting || !journalProblem || !cancelled || !reasons || !tickets)
        return std::nullopt;
    message.printer = *printer;
    message.online = *online;
    message.waiting = *waiting;
    message.journalProblem = *journalProblem;
    message.cancelled = *cancelled;
    for (const JsonValue& reason : reasons->GetArray()) {
        if (!reason.IsString())
            return std::nullopt;
        message.reasons.emplace_back(reason.GetString(), reason.GetStringLength());
    }
    for (const JsonValue& value : tickets->GetArray()) {
        auto ticket = parseTicket(value);
        // One bad ticket rejects the whole message, so the notice cannot show a list with a silent
        // gap.
        if (!ticket)
            return std::nullopt;
        message.tickets.push_back(std::move(*ticket));
    }
    return message;
}

GVariant* packPrinterHealth(const PrinterHealthMessage& message) {
    // The temporary JSON string lives until the end of this statement, and g_variant_new copies it
    // before then.
    return g_variant_new("(s)", printerHealthJson(message).c_str());
}

std::optional<PrinterHealthMessage> unpackPrinterHealth(GVariant* parameters) {
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)")))
        return std::nullopt;
    const char* json = nullptr;
    g_variant_get(parameters, "(&s)", &json);
    return parsePrinterHealthJson(json);
}

GVariant* packJournalAction(const JournalAction& action) {
    GVariantBuilder ids;
    // Giving the element type up front lets an empty id list become a valid empty array.
    g_variant_builder_init(&ids, G_VARIANT_TYPE("ax"));
    for (const std::int64_t id : action.ticketIds)
        g_variant_builder_add(&ids, "x", static_cast<gint64>(id));
    return g_variant_new("(sax)", action.kind == JournalAction::Kind::Print ? printAction : discardAction,
                         &ids);
}

std::optional<JournalAction> unpackJournalAction(GVariant* parameters) {
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sax)")))
        return std::nullopt;
    const char* name = nullptr;
    // "@ax" returns a new reference to the array. The autoptr releases it on each way out,
    // including the return for an unknown action.
    g_autoptr(GVariant) ids = nullptr;
    g_variant_get(parameters, "(&s@ax)", &name, &ids);
    JournalAction action;
    // The action must be matched explicitly, because a fresh JournalAction already says Print: an
    // unknown word let through would print tickets.
    if (std::strcmp(name, printAction) == 0)
        action.kind = JournalAction::Kind::Print;
    else if (std::strcmp(name, discardAction) == 0)
        action.kind = JournalAction::Kind::Discard;
    else
        return std::nullopt;
    gsize count = 0;
    // The ids are read as one block: three ids are 24 bytes and give a count of 3. The block
    // belongs to ids, so it is copied before ids is released.
    const auto* values = static_cast<const gint64*>(g_variant_get_fixed_array(ids, &count, sizeof(gint64)));
    action.ticketIds.assign(values, values + count);
    return action;
}

} // namespace kovra::BridgeProtocol
