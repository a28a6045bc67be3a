#!/usr/bin/env bash
# Configures and builds everything into build/ (or $KOVRA_BUILD_DIR). Further
# arguments go to the configure step, for example -DKOVRA_SANITIZE=address,undefined.
# KOVRA_WERROR=ON makes every warning an error (CI builds that way).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVRA_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DKOVRA_WERROR=${KOVRA_WERROR:-OFF}" "$@"
cmake --build "$build" -j "$(nproc)"
