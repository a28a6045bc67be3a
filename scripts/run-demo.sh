#!/usr/bin/env bash
# Installs what the till needs, builds it and starts it on the bundled demo
# page. The page goes to /Plovia/assets/www/ only when no page is there; an
# existing till page is never overwritten. The till runs in run/, where its
# printer profiles (run/dev/), console.log and cache live.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
if [ ! -e /Plovia/assets/www/index.html ]; then
    "${sudo_cmd[@]}" mkdir -p /Plovia/assets/www
    "${sudo_cmd[@]}" cp -R "$root/till/resources/www/." /Plovia/assets/www/
    echo "Installed the demo till page in /Plovia/assets/www/"
fi

run="$root/run"
mkdir -p "$run/dev" "$run/node-service"
cp -n "$root"/till/resources/dev/*.ini "$run/dev/" 2>/dev/null || true
cp -n "$root/till/resources/node-service/Main.js" "$run/node-service/" 2>/dev/null || true
cd "$run"
exec "${KOVRA_BUILD_DIR:-$root/build}/kovratill" "$@"
