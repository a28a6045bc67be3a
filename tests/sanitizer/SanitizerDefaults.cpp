// The sanitizer settings of the test programs of a sanitizer build. They are
// compiled in, so that they hold wherever the programs run: under CTest, when
// CMake lists their tests right after linking, or by hand. Options given in
// the environment still take precedence.
//
// Leaks are checked here, with suppressions for third-party libraries only
// (lsan.supp): a test program's own allocations are all ours.

#define KOVRA_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used, no_sanitize_address))

KOVRA_SANITIZER_HOOK const char* __asan_default_options() {
    return "detect_leaks=1:halt_on_error=1:abort_on_error=0:print_stacktrace=1";
}

KOVRA_SANITIZER_HOOK const char* __lsan_default_options() {
    return "suppressions=" KOVRA_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

KOVRA_SANITIZER_HOOK const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1:abort_on_error=0";
}
