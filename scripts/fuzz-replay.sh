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
# The fuzz build, its targets, their limits and build_fuzzers.
source "$(dirname "$0")/fuzz-common.sh"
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
