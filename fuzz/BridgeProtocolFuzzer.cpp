// The messages between the till's UI process and its web processes, as
// received: serialised GVariant data of the expected type (which GLib takes
// as untrusted and may find not in normal form), and variants of any type at
// all, made by reading the bytes as a boxed variant ("v").
#include "till/bridge/BridgeProtocol.h"

#include <glib.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace kovra;

GVariant* variantOf(const GVariantType* type, const std::uint8_t* data, std::size_t size) {
    return g_variant_ref_sink(g_variant_new_from_data(type, data, size, FALSE, nullptr, nullptr));
}

// What one side unpacks and packs again is what the other side sent, in
// GLib's normal form (the form in which an invalid part reads as its default).
void checkRoundTrip(GVariant* received, GVariant* packedAgain) {
    g_autoptr(GVariant) repacked = g_variant_ref_sink(packedAgain);
    g_autoptr(GVariant) normal = g_variant_get_normal_form(received);
    if (!g_variant_equal(normal, repacked))
        std::abort();
}

void unpackEvery(GVariant* variant) {
    if (const auto data = BridgeProtocol::unpackStartupData(variant))
        checkRoundTrip(variant, BridgeProtocol::packStartupData(*data));
    if (const auto editable = BridgeProtocol::unpackFocusedNodeChanged(variant))
        checkRoundTrip(variant, BridgeProtocol::packFocusedNodeChanged(*editable));
    if (const auto entry = BridgeProtocol::unpackConsoleEntry(variant))
        checkRoundTrip(variant, BridgeProtocol::packConsoleEntry(*entry));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const char* type : {"(ssas)", "(b)", "(ssu)"}) {
        g_autoptr(GVariant) variant = variantOf(G_VARIANT_TYPE(type), data, size);
        unpackEvery(variant);
    }
    g_autoptr(GVariant) boxed = variantOf(G_VARIANT_TYPE_VARIANT, data, size);
    g_autoptr(GVariant) inner = g_variant_get_variant(boxed);
    unpackEvery(inner);
    return 0;
}
