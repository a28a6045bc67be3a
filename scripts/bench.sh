#!/usr/bin/env bash
# Measures the till's hot paths beside their peers and floors, in one run on
# this machine, and prints one table (path | project | peer | floor | ratio |
# target). Figures are medians; the project and its peer run alternately.
# Nothing here asserts a timing: the figures are for people to read.
#
# Usage: scripts/bench.sh [--json FILE] [--rounds N] [--skip-slow] [--slow-limit SECONDS]
#                        [--only PART] [--journal-under DIR]
#   --json FILE          also write the figures as one JSON object (seconds,
#                        bytes for PSS; null for a figure not measured)
#   --rounds N           interleaved rounds of each measurement (default 5)
#   --skip-slow          leave out the search of a /16
#   --slow-limit S       stop the /16 search after S seconds and report ">S s"
#                        (default 120)
#   --only PART          run only receipt, logo, page-to-printer, startup or
#                        discovery (the table shows "-" for the others)
#   --journal-under DIR  where the page-to-printer run keeps its print journal
#                        and its floor's file: a folder on the disk of the
#                        till's working folder (default /var/tmp, which
#                        outlives a reboot and so is on disk, where /tmp may
#                        be a RAM disk)
#
# Needs root: the printer searches and the loopback printer run in network
# namespaces of their own, the till's page in a mount namespace. Installs what
# it lacks from Debian (nmap, Node, Google Benchmark, FreeImage, Xvfb...) and
# the peer library from npm into the bench's build folder (build-bench/, or
# $KOVRA_BENCH_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVRA_BENCH_BUILD_DIR:-$root/build-bench}
json_out=
rounds=5
skip_slow=0
slow_limit=120
only=
journal_under=/var/tmp
while [ $# -gt 0 ]; do
    case $1 in
    --json) json_out=$(realpath -m "$2"); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --skip-slow) skip_slow=1; shift ;;
    --slow-limit) slow_limit=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --journal-under) journal_under=$(realpath "$2"); shift 2 ;;
    *) sed -n '/^# Usage/,/^#   *be a RAM disk)/p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
if [ "$(id -u)" -ne 0 ]; then
    echo "bench: run as root (network and mount namespaces)" >&2
    exit 1
fi

log() { echo "bench: $*" >&2; }

install_missing() {
    local wanted=()
    command -v nmap >/dev/null || wanted+=(nmap)
    command -v node >/dev/null || wanted+=(nodejs)
    command -v npm >/dev/null || wanted+=(npm)
    command -v Xvfb >/dev/null || wanted+=(xvfb)
    command -v openbox >/dev/null || wanted+=(openbox)
    command -v dbus-run-session >/dev/null || wanted+=(dbus)
    command -v ip >/dev/null || wanted+=(iproute2)
    command -v python3 >/dev/null || wanted+=(python3)
    dpkg -s libbenchmark-dev >/dev/null 2>&1 || wanted+=(libbenchmark-dev)
    dpkg -s libfreeimage-dev >/dev/null 2>&1 || wanted+=(libfreeimage-dev)
    if [ ${#wanted[@]} -gt 0 ]; then
        log "installing ${wanted[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${wanted[@]}" >/dev/null
    fi
}

build_bench() {
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    log "building in Release in $build"
    nice cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
    local targets=(kovra_bench_receipt kovra_bench_logo kovra_bench_discovery kovra_bench_page_to_printer
        kovra_bench_minimal_launcher kovratill kovrabridge)
    case $only in
    receipt) targets=(kovra_bench_receipt) ;;
    logo) targets=(kovra_bench_logo) ;;
    page-to-printer) targets=(kovra_bench_page_to_printer) ;;
    startup) targets=(kovra_bench_minimal_launcher kovratill kovrabridge) ;;
    discovery) targets=(kovra_bench_discovery) ;;
    esac
    nice cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null
}

install_peers() {
    local peers=$build/peers
    local installed=$peers/node_modules/@point-of-sale/receipt-printer-encoder/package.json
    if ! grep -q '"version": "4.0.1"' "$installed" 2>/dev/null || [ ! -d "$peers/node_modules/pngjs" ]; then
        log "installing the peer library from npm into $peers"
        mkdir -p "$peers"
        npm install --prefix "$peers" --no-audit --no-fund --silent \
            @point-of-sale/receipt-printer-encoder@4.0.1 pngjs >/dev/null
    fi
    # Beside node_modules, so that Node resolves the packages from there.
    cp "$root"/bench/peers/*.mjs "$peers/"
}

figures=$(mktemp /tmp/kovra-bench-figures.XXXXXX)
work=$(mktemp -d /tmp/kovra-bench-work.XXXXXX)
trap 'rm -rf "$figures" "$work"' EXIT
record() { echo "$1" >>"$figures"; }

# One Google Benchmark run of PROGRAM; prints the wall time per iteration of
# BENCHMARK in seconds.
benchmark_seconds() {
    local program=$1 name=$2 min_time=$3
    "$program" --benchmark_filter="^$name\$" --benchmark_min_time="$min_time" --benchmark_format=json 2>/dev/null |
        python3 -c '
import json, sys
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
for run in json.load(sys.stdin)["benchmarks"]:
    print(run["real_time"] * scale[run["time_unit"]])'
}

bench_receipt() {
    log "receipt: $rounds rounds"
    local document=$root/bench/receipt-document.json
    for _ in $(seq "$rounds"); do
        local project floor peer
        project=$(benchmark_seconds "$build/bench/kovra_bench_receipt" receiptDocumentToBytes 0.5)
        peer=$(cd "$build/peers" && node receipt-peer.mjs "$document" | python3 -c 'import json,sys; print(json.load(sys.stdin)["seconds"])')
        floor=$(benchmark_seconds "$build/bench/kovra_bench_receipt" receiptBytesMemcpy 0.2)
        record "{\"receipt\": {\"project\": ${project:-null}, \"peer\": ${peer:-null}, \"floor\": ${floor:-null}}}"
    done
}

bench_logo() {
    log "logo: $rounds rounds"
    "$build/bench/kovra_bench_logo" --write-png "$work/logo.png"
    for _ in $(seq "$rounds"); do
        local project floor peer
        project=$(benchmark_seconds "$build/bench/kovra_bench_logo" logoToRasterBands 1)
        peer=$(cd "$build/peers" && node logo-peer.mjs "$work/logo.png" | python3 -c 'import json,sys; print(json.load(sys.stdin)["seconds"])')
        floor=$(benchmark_seconds "$build/bench/kovra_bench_logo" logoFreeImageDecodeAndDither 1)
        record "{\"logo\": {\"project\": ${project:-null}, \"peer\": ${peer:-null}, \"floor\": ${floor:-null}}}"
        project=$(benchmark_seconds "$build/bench/kovra_bench_logo" logoGreyAlpha16ToRasterBands 1)
        floor=$(benchmark_seconds "$build/bench/kovra_bench_logo" logoGreyAlpha16FreeImageDecodeCompositeAndDither 1)
        record "{\"logo_grey_alpha_16\": {\"project\": ${project:-null}, \"floor\": ${floor:-null}}}"
    done
}

# Runs the rest of the command line inside a new network namespace: the till's
# address 10.77.0.1/PREFIX on one end of a veth pair that resolves no
# neighbours (arp off), so every packet for the subnet crosses to the other
# end, which has no address and forwards nothing: no host of the subnet ever
# answers, not even with an unreachable. Two printers listen on 10.77.0.23
# and 10.77.0.200. Nothing leaves the namespace.
in_silent_subnet() {
    local prefix=$1
    shift
    unshare -n bash -s "$prefix" "$@" <<'NAMESPACE'
set -e
prefix=$1
shift
ip link set lo up
ip link add bench0 type veth peer name bench1
ip link set bench0 arp off
ip addr add "10.77.0.1/$prefix" dev bench0
ip link set bench0 up
ip link set bench1 up
ip addr add 10.77.0.23/32 dev lo
ip addr add 10.77.0.200/32 dev lo
if command -v nft >/dev/null; then
    # Belt and braces: whatever reaches the far end is dropped there.
    nft add table inet kovra_bench
    nft add chain inet kovra_bench input '{ type filter hook input priority 0; policy accept; }'
    nft add rule inet kovra_bench input iifname bench1 drop
fi
exec "$@"
NAMESPACE
}

# Prints the seconds of one search of the subnet, or nothing when it was
# stopped at the limit.
project_search_seconds() {
    local prefix=$1 limit=$2 output
    output=$(in_silent_subnet "$prefix" timeout --signal=KILL "$limit" \
        "$build/bench/kovra_bench_discovery" --printer 10.77.0.23 --printer 10.77.0.200) || true
    log "  /$prefix project: $(echo "$output" | tr '\n' ' ')"
    echo "$output" | sed -n 's/^seconds //p'
}

nmap_search_seconds() {
    in_silent_subnet 24 bash -c '
        coproc printers { "$0" --serve --printer 10.77.0.23 --printer 10.77.0.200; }
        read -r ready <&"${printers[0]}"
        start=$(date +%s.%N)
        found=$(nmap -T4 -Pn -n -p 9100 --open -oG - 10.77.0.0/24 | grep -o "Host: [0-9.]*" | cut -d" " -f2 | sort -u | tr "\n" " ")
        end=$(date +%s.%N)
        exec {printers[1]}>&-
        wait
        echo "nmap found: $found" >&2
        python3 -c "print($end - $start)"' "$build/bench/kovra_bench_discovery"
}

bench_discovery() {
    local search_rounds=$(((rounds + 1) / 2))
    log "printer search /24: $search_rounds rounds"
    for _ in $(seq "$search_rounds"); do
        local project nmap_seconds
        project=$(project_search_seconds 24 "$slow_limit")
        nmap_seconds=$(nmap_search_seconds 2> >(sed 's/^/bench:   /' >&2))
        record "{\"discovery24\": {\"project\": ${project:-null}, \"nmap\": ${nmap_seconds:-null}}}"
    done
    record "{\"discovery16\": {\"limit\": $slow_limit}}"
    if [ "$skip_slow" -eq 1 ]; then
        log "printer search /16: skipped (--skip-slow)"
        return
    fi
    log "printer search /16: once, stopped after $slow_limit s"
    local project
    project=$(project_search_seconds 16 "$slow_limit")
    if [ -z "$project" ]; then
        record "{\"discovery16\": {\"over_limit\": 1}}"
    else
        record "{\"discovery16\": {\"project\": $project}}"
    fi
}

# Calls to a printer on loopback in a network namespace of their own (port
# 9100 there is the bench's alone). The printer closes its side as soon as it
# has read everything, or half a second later, like one still printing. The
# second is the figure of record: on loopback a printer thread that closes at
# once wins the race against the sender's first look at its queue, which no
# printer across a real network does, so the first hides any wait beyond the
# acknowledgement of the data.
page_to_printer_figures() {
    local key=$1 close_delay=$2 calls=$3 output project raw
    shift 3
    output=$(unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$build/bench/kovra_bench_page_to_printer" \
        --calls "$calls" --close-delay "$close_delay" "$@") || true
    project=$(echo "$output" | sed -n 's/^project //p')
    raw=$(echo "$output" | sed -n 's/^raw //p')
    record "{\"$key\": {\"project\": ${project:-null}, \"raw\": ${raw:-null}}}"
}

bench_page_to_printer() {
    log "page call to loopback printer: $rounds rounds"
    for _ in $(seq "$rounds"); do
        page_to_printer_figures page_to_printer_prompt_close 0 100
        page_to_printer_figures page_to_printer 500 40
        page_to_printer_figures page_to_printer_journal 500 40 --answer-status --journal-under "$journal_under"
    done
}

bench_startup() {
    log "start-up and memory: $rounds rounds"
    record "$(python3 "$root/bench/startup_memory.py" "$build" "$rounds")"
}

# Runs the part unless --only names another.
part() {
    if [ -z "$only" ] || [ "$only" = "$1" ]; then
        "$2"
    fi
}

case $only in
'' | receipt | logo | page-to-printer | startup | discovery) ;;
*) echo "bench: no part $only" >&2; exit 2 ;;
esac
install_missing
build_bench
install_peers
part receipt bench_receipt
part logo bench_logo
part page-to-printer bench_page_to_printer
part startup bench_startup
part discovery bench_discovery
python3 "$root/bench/report.py" "$figures" $json_out
