#!/usr/bin/env bash
# Configures and builds everything into build/ (or $KOVRA_BUILD_DIR). Further
# arguments go to the configure step, for example -DKOVRA_SANITIZE=address,undefined.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVRA_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j "$(nproc)"
