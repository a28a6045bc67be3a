#!/usr/bin/env bash
# Deep search with the libFuzzer targets: builds them (see fuzz-replay.sh) and
# runs each for a while, one process at a time (the machine is shared). New
# interesting inputs go to a working corpus in the build directory, seeded
# from fuzz/corpus/<target>/; findings are written to
# <build>/fuzz-findings/<target>/. Copy a finding into fuzz/crashes/<target>/
# once it is fixed, so that the replay keeps it.
#
#   scripts/fuzz.sh [-m MINUTES] [TARGET...]   (default: 1 minute, every target)
set -euo pipefail
# The fuzz build, its targets, their limits and build_fuzzers.
source "$(dirname "$0")/fuzz-common.sh"
minutes=1
if [ "${1:-}" = "-m" ]; then
    minutes=$2
    shift 2
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

build_fuzzers "${targets[@]}"
status=0
for target in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$target"
    findings="$build/fuzz-findings/$target"
    mkdir -p "$corpus" "$findings"
    seeds=("$root/fuzz/corpus/$target")
    [ -d "$root/fuzz/crashes/$target" ] && seeds+=("$root/fuzz/crashes/$target")
    log="$build/fuzz-findings/$target.log"
    # -close_fd_mask=2 keeps the targets' own diagnostics out of the log;
    # libFuzzer and the sanitizers still report there.
    if "$build/fuzz/$target" -max_total_time=$((minutes * 60)) -close_fd_mask=2 \
        -artifact_prefix="$findings/" "${limits[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
        echo "fuzz: $target: $(grep -E '^#[0-9]+' "$log" | tail -1)"
    else
        echo "fuzz: $target: FINDING, see $findings/ and $log"
        status=1
    fi
done
exit $status
