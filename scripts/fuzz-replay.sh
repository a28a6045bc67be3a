#!/usr/bin/env bash
# CI regression check of the parsers of outside input: builds the libFuzzer
# targets (clang, ASan + UBSan) and runs every seed in fuzz/corpus/<target>/
# and every saved finding in fuzz/crashes/<target>/ through its target once,
# without fuzzing. Fails on any sanitizer report, crash, timeout or memory
# limit.
#
#   scripts/fuzz-replay.sh [TARGET...]      (default: every target)
#
# KOVRA_FUZZ_BUILD_DIR chooses the build directory (default build-fuzz in the
# repository), KOVRA_FUZZ_BUILD_JOBS the build's -j (default 2).
set -euo pipefail
# The fuzz build and its targets (fuzz.sh uses the same); the image target
# comes last, as the slowest.
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVRA_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${KOVRA_FUZZ_BUILD_JOBS:-2}
all_targets=(CodepageFuzzer IniProfileFuzzer DialogHelperProtocolFuzzer BridgeProtocolFuzzer
    KitchenTaskListFuzzer PrintTaskDocumentFuzzer RasterImageFuzzer)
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
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

build_fuzzers "${targets[@]}"
logs="$build/fuzz-replay"
mkdir -p "$logs"
failed=()
for target in "${targets[@]}"; do
    inputs=()
    for folder in "$root/fuzz/corpus/$target" "$root/fuzz/crashes/$target"; do
        [ -d "$folder" ] && inputs+=("$folder")
    done
    count=$(find "${inputs[@]}" -type f | wc -l)
    # -runs=0: run what the folders hold, once, and stop.
    if "$build/fuzz/$target" -runs=0 -artifact_prefix="$logs/$target-" "${limits[@]}" "${inputs[@]}" >"$logs/$target.log" 2>&1; then
        echo "fuzz-replay: $target: $count inputs, no finding"
    else
        echo "fuzz-replay: $target: FAILED (log $logs/$target.log)"
        grep -E "ERROR|SUMMARY|runtime error|Test unit written|Running:|Executed" "$logs/$target.log" | tail -20 || true
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz-replay: findings in: ${failed[*]}"
    exit 1
fi
