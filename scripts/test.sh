#!/usr/bin/env bash
# Installs what building and testing need, builds everything and runs every
# test: unit, integration (private CUPS scheduler, fake printers, pseudo
# terminals, network namespaces) and end-to-end (the real programs under Xvfb
# with openbox). The tests start every service they use themselves.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${KOVRA_BUILD_DIR:-$root/build}
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo -E); fi
# Root is needed for the private mount and network namespaces of the tests.
cd "$build"
"${sudo_cmd[@]}" ctest --output-on-failure --timeout 900 "$@"
