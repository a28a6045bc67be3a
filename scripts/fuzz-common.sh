# Sourced by fuzz.sh and fuzz-replay.sh: the fuzz build, its targets, the
# limits every run uses, and the function that builds the targets.
# The image target comes last, as the slowest.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KOVRA_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${KOVRA_FUZZ_BUILD_JOBS:-2}
all_targets=(CodepageFuzzer IniProfileFuzzer DialogHelperProtocolFuzzer BridgeProtocolFuzzer
    KitchenTaskListFuzzer PlainJsonReaderFuzzer PrintTaskDocumentFuzzer ReceiptInterpreterFuzzer RasterImageFuzzer)
# Limits that make a runaway input a finding instead of a slow or huge run: no
# single input may take 10 s, allocate 512 MB at once or grow the process
# past 2 GB.
limits=(-timeout=10 -malloc_limit_mb=512 -rss_limit_mb=2048)
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Configures (clang, libFuzzer coverage, ASan and UBSan on every library) and
# builds the fuzz targets only.
build_fuzzers() {
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DKOVRA_SANITIZE=fuzzer-no-link,address,undefined -DKOVRA_FUZZ=ON >/dev/null
    cmake --build "$build" --target "$@" -j "$jobs"
}
