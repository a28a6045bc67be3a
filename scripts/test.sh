#!/usr/bin/env bash
# Installs what building and testing need, then builds everything and runs
# every test (unit, integration with a private CUPS scheduler, fake printers,
# pseudo terminals and network namespaces, and end-to-end with the real
# programs under Xvfb and openbox) twice: in the normal build, and in a build
# with AddressSanitizer and UBSan, where a sanitizer report fails the test.
# The normal build is also packaged as a .deb (file list and lintian checked).
# Last, the fuzzers' saved inputs are replayed when the tree has them. The
# tests start every service they use themselves.
#
# Every step runs even when an earlier one failed (a failed build skips only
# its own tests); the script fails if any step failed. Arguments go to ctest.
#
#   KOVRA_BUILD_DIR           the normal build (default build/)
#   KOVRA_SANITIZE_BUILD_DIR  the sanitizer build (default build-asan/)
#   KOVRA_SANITIZE            its sanitizers (default address,undefined)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVRA_BUILD_DIR:-$root/build}
sanitize_build=${KOVRA_SANITIZE_BUILD_DIR:-$root/build-asan}
sanitizers=${KOVRA_SANITIZE:-address,undefined}
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo -E); fi

failed=()
step() {
    local name=$1 started=$SECONDS
    shift
    echo "=== $name"
    if "$@"; then
        echo "=== $name: passed in $((SECONDS - started)) s"
        return 0
    fi
    echo "=== $name: FAILED after $((SECONDS - started)) s"
    failed+=("$name")
    return 1
}

build_in() {
    local dir=$1
    shift
    KOVRA_BUILD_DIR=$dir "$root/scripts/build.sh" "$@"
}

# Root is needed for the private mount and network namespaces of the tests.
test_in() {
    local dir=$1
    shift
    (cd "$dir" && "${sudo_cmd[@]}" ctest --output-on-failure --timeout 900 "$@")
}

step "install dependencies" "$root/scripts/install-deps.sh" || exit 1

if step "build" build_in "$build" -DKOVRA_SANITIZE=; then
    step "tests" test_in "$build" "$@"
    # From the same build: the package's files against packaging/expected-files.txt, and lintian.
    step "package" env KOVRA_BUILD_DIR="$build" "$root/scripts/package.sh" --check
fi
if step "sanitizer build ($sanitizers)" build_in "$sanitize_build" "-DKOVRA_SANITIZE=$sanitizers"; then
    step "tests under the sanitizers" test_in "$sanitize_build" "$@"
fi
if [ -f "$root/scripts/fuzz-replay.sh" ]; then
    step "fuzz input replay" env KOVRA_BUILD_DIR="$build" KOVRA_SANITIZE_BUILD_DIR="$sanitize_build" \
        bash "$root/scripts/fuzz-replay.sh"
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "=== failed: ${failed[*]}"
    exit 1
fi
echo "=== all steps passed in $SECONDS s"
