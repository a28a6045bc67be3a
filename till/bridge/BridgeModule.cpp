#include "platform/system/DescriptorLimit.h"
#include "platform/system/Diagnostics.h"
#include "till/bridge/BridgeProtocol.h"
#include "till/bridge/RendererDelegate.h"

#include <webkit2/webkit-web-extension.h>

// The web process loads this module once and calls this entry point, which
// only hands over to the one RendererDelegate of the process. The delegate is
// never destroyed: the device state it owns must outlive every page.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               GVariant* userData) {
    // A printer search keeps thousands of connects in flight at once.
    kovra::raiseDescriptorLimitToHard();
    const auto startup = kovra::BridgeProtocol::unpackStartupData(userData);
    if (!startup)
        kovra::diagnostic("bridge", "no start-up data; dialogs will not be shown");
    new kovra::RendererDelegate(extension, startup.value_or(kovra::BridgeProtocol::StartupData{}));
}
