#!/usr/bin/env bash
# Runs the README's test command on a fresh, minimal Debian 12 root, the way a
# new contributor's machine would: a clean clone of the committed branch, only
# what scripts/install-deps.sh installs, and no standard input. Run it before
# changing scripts/packages.txt or anything under scripts/, so that a package
# this machine happens to have does not hide one the list lacks.
#
# The root runs inside private mount and PID namespaces, so the services the
# tests start (CUPS, Xvfb, network namespaces) end with it and none of its
# mounts reach this machine. apt inside the root downloads from the same Debian
# mirror as this machine; the tests then run in a network namespace of their own.
#
# Usage: scripts/check-fresh-debian.sh [OPTIONS] [-- TEST_ARGUMENTS...]
#   --cache DIR   keep the downloaded base root and apt's downloaded packages
#                 in DIR and reuse them on later runs (each run still starts
#                 from the untouched base root)
#   --keep        leave the root of this run in place for a look afterwards
#   --ref REF     branch or tag to clone (default: main)
#   --shell       open a shell in the prepared root instead of the tests
#   --work DIR    where the root is built (default: a new directory in /var/tmp)
#   --log FILE    full output of the tests (default: a new file in /var/tmp)
# TEST_ARGUMENTS are passed to scripts/test.sh (and so to ctest), e.g. -R e2e.
# Must run as root. Exits with the status of the test command.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
ref=main
cache=
keep=false
shell=false
work=
log=
test_args=()

usage() { sed -n '/^# Usage:/,/^# Must run/s/^# \{0,1\}//p' "$0"; }

while [ $# -gt 0 ]; do
    case $1 in
    --cache) cache=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    --ref) ref=$2; shift 2 ;;
    --shell) shell=true; shift ;;
    --work) work=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    --) shift; test_args=("$@"); break ;;
    *) echo "check-fresh-debian: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

tool=check-fresh-debian
# shellcheck source=scripts/fresh-debian-root.sh
. "$repo/scripts/fresh-debian-root.sh"
fresh_root_begin

# 1 and 2. The base root, with this machine's apt sources and name server.
fresh_root_create

# 3. A clean clone of the committed branch: nothing uncommitted, no build tree.
say "cloning $ref of $repo"
git clone -q --no-local --branch "$ref" "$repo" "$root/src/kovra"

# 4. The mounts a booted machine has, and the prefix that runs in the root.
fresh_root_mount

if [ "$shell" = true ]; then
    say "shell in $root (the tests: cd /src/kovra && ./scripts/test.sh)"
    status=0
    "${in_root[@]}" TERM="${TERM:-xterm}" /bin/bash -l || status=$?
    exit "$status"
fi

[ -n "$log" ] || log=$(mktemp /var/tmp/check-fresh-debian.XXXXXX.log)
say "installing what the scripts name (output in $log)"
status=0
"${in_root[@]}" /bin/sh -c 'cd /src/kovra && exec ./scripts/install-deps.sh' </dev/null >"$log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
    # The tests listen on fixed loopback ports (printers on 127.0.0.N:9100,
    # the back office on port 88): in a network namespace of their own they
    # meet no other test run of this machine. Everything is installed by
    # now, so test.sh needs no network. The namespace gets one documentation
    # address besides loopback, as a machine on a network has: the engine's
    # resolver asks only for the address families configured.
    say "running ./scripts/test.sh ${test_args[*]} in a private network namespace"
    unshare --net "${in_root[@]:1}" /bin/sh -c '
        set -e
        ip link set lo up
        ip link add kovra-check0 type veth peer name kovra-check1
        ip address add 192.0.2.1/24 dev kovra-check0
        ip link set kovra-check0 up
        ip link set kovra-check1 up
        cd /src/kovra && exec ./scripts/test.sh "$@"' test.sh "${test_args[@]}" \
        </dev/null >>"$log" 2>&1 || status=$?
fi

say "./scripts/test.sh exited with status $status; its last lines:"
tail -n 40 "$log"
say "full output: $log"
exit "$status"
