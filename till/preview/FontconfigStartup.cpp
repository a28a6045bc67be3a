/*
 * Loads fontconfig's configuration, pausing leak detection meanwhile in AddressSanitizer builds,
 * which compilers announce either as a feature or as a macro.
 */
#include "till/preview/FontconfigStartup.h"

#include <fontconfig/fontconfig.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVRA_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KOVRA_LEAK_CHECKED 1
#endif

#ifdef KOVRA_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace kovra::preview {

void startFontconfig() {
#ifdef KOVRA_LEAK_CHECKED
    // Works until the function returns, so it must stand before FcInit.
    __lsan::ScopedDisabler leaksOfTheConfiguration;
#endif
    FcInit();
}

} // namespace kovra::preview
