#!/usr/bin/env bash
# Installs what the till needs, builds it and starts it on the bundled demo
# page. The page goes to /Plovia/assets/www/ only when no page is there; an
# existing till page is never overwritten. The till runs in run/, where its
# printer profiles (run/dev/), console.log and cache live.
#
# No printer needed: a virtual receipt printer listens on 127.0.0.1:9100 while
# the till runs and keeps every ticket in run/preview/ as NNNN.bin (the bytes),
# NNNN.png (the paper) and NNNN.txt (the text); the demo page shows the last
# one from http://127.0.0.1:9180/last.png, and frames its paper switch from
# http://127.0.0.1:9180/switch to play a printer out of paper. Where a CUPS scheduler runs, the
# spooler queue KovraPOS58 prints to it too (an existing queue of that name
# that points elsewhere is left alone).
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

build=${KOVRA_BUILD_DIR:-$root/build}
run="$root/run"
mkdir -p "$run/dev" "$run/node-service" "$run/preview"
cp -n "$root"/till/resources/dev/*.ini "$run/dev/" 2>/dev/null || true
cp -n "$root/till/resources/node-service/Main.js" "$run/node-service/" 2>/dev/null || true

printer_address=127.0.0.1
printer_port=9100
view_port=9180
printer_pid=
stop_virtual_printer() {
    if [ -n "$printer_pid" ]; then
        kill "$printer_pid" 2>/dev/null || true
        wait "$printer_pid" 2>/dev/null || true
    fi
}
trap stop_virtual_printer EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if (exec 3<>"/dev/tcp/$printer_address/$printer_port") 2>/dev/null; then
    echo "Something already listens on $printer_address:$printer_port; the virtual printer is not started."
else
    "$build/kovra-virtual-printer" --listen "$printer_address:$printer_port" --out "$run/preview" --width 384 \
        --http "$printer_address:$view_port" &
    printer_pid=$!
    echo "Virtual receipt printer on $printer_address:$printer_port; tickets in $run/preview/"
fi

# A spooler queue for the page's spooler buttons, raw, to the virtual printer.
queue=KovraPOS58
queue_device="socket://$printer_address:$printer_port"
if command -v lpstat >/dev/null && lpstat -r 2>/dev/null | grep -q "scheduler is running"; then
    current=$(lpstat -v "$queue" 2>/dev/null | sed -n 's/^device for [^:]*: //p' || true)
    if [ -z "$current" ]; then
        # No model: a raw queue, the till's bytes reach the printer unchanged.
        if "${sudo_cmd[@]}" lpadmin -p "$queue" -E -v "$queue_device"; then
            echo "Created the print queue $queue for the virtual printer"
        else
            echo "Could not create the print queue $queue; the spooler buttons will not print."
        fi
    elif [ "$current" != "$queue_device" ]; then
        echo "The print queue $queue points to $current; it is left as it is."
    fi
fi

cd "$run"
status=0
"$build/kovratill" "$@" || status=$?
exit "$status"
