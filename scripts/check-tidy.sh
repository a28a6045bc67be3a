#!/usr/bin/env bash
# Runs clang-tidy with the project's agreed checks (.clang-tidy) over every
# product source file, using the compile commands of a build (default build/),
# and fails on any finding. Tests, fuzz targets and benchmarks are not checked.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVRA_BUILD_DIR:-$root/build}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-tidy: no $build/compile_commands.json; build first (scripts/build.sh)" >&2
    exit 1
fi
mapfile -t sources < <(cd "$root" && git ls-files 'platform/*.cpp' 'browser/*.cpp' 'till/*.cpp' 'desk/*.cpp')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Quiet and in parallel; a finding is any "warning:" or "error:" line.
run-clang-tidy -quiet -j "$(nproc)" -p "$build" "${sources[@]/#/$root/}" >"$log" 2>/dev/null
findings=$(grep -E '^/.*: (warning|error): ' "$log" | sort -u)
# The naming rule for constants is lower camel case, which clang-tidy's naming
# check cannot tell from a "k" prefix (kName is lower camel case to it).
prefixed=$(cd "$root" && git grep -nE 'constexpr [^=;(]* k[A-Z][A-Za-z0-9]*( *[={;[]|$)' -- \
    'platform/*' 'browser/*' 'till/*' 'desk/*' | sed 's/$/ [constant named with a k prefix]/')
[ -n "$prefixed" ] && findings=$(printf '%s\n%s' "$findings" "$prefixed" | sed '/^$/d')
if [ -n "$findings" ]; then
    echo "$findings"
    echo "check-tidy: $(echo "$findings" | wc -l) findings in ${#sources[@]} files"
    exit 1
fi
echo "check-tidy: ${#sources[@]} files, no findings"
