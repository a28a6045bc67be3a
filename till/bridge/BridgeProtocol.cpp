#include "till/bridge/BridgeProtocol.h"

namespace kovra::BridgeProtocol {

GVariant* packStartupData(const StartupData& data) {
    GVariantBuilder origins;
    g_variant_builder_init(&origins, G_VARIANT_TYPE("as"));
    for (const std::string& origin : data.trustedOrigins)
        g_variant_builder_add(&origins, "s", origin.c_str());
    return g_variant_new("(ssas)", data.helperProgram.c_str(), data.pageFolder.c_str(), &origins);
}

std::optional<StartupData> unpackStartupData(GVariant* variant) {
    if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE("(ssas)")))
        return std::nullopt;
    StartupData data;
    const char* helper = nullptr;
    const char* pageFolder = nullptr;
    GVariantIter* origins = nullptr;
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
    guint32 line = 0;
    g_variant_get(parameters, "(&s&su)", &message, &source, &line);
    return ConsoleEntry{message, source, line};
}

} // namespace kovra::BridgeProtocol
