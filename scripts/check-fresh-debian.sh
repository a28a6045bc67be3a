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

if [ "$(id -u)" -ne 0 ]; then
    echo "check-fresh-debian: must run as root (debootstrap, chroot and namespaces)" >&2
    exit 2
fi

# The Debian mirror this machine's own apt uses for the suite, from one-line
# (.list) or deb822 (.sources) files; the first match wins.
debian_mirror() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -E 's/#.*//; s/\[[^]]*\]//' "$f" | awk -v s="$suite" '$1 == "deb" && $3 == s { print $2; exit }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v s="$suite" 'BEGIN { RS = ""; FS = "\n" }
             { uri = ""; ok = 0; deb = 0
               for (i = 1; i <= NF; i++) {
                   if ($i ~ /^URIs:/) { split($i, u, /[ \t]+/); uri = u[2] }
                   if ($i ~ /^Types:/ && $i ~ /[ \t]deb([ \t]|$)/) deb = 1
                   if ($i ~ /^Suites:/) { n = split($i, w, /[ \t]+/)
                       for (j = 2; j <= n; j++) if (w[j] == s) ok = 1 } }
               if (ok && deb && uri != "") { print uri; exit } }' "$f"
    done
}

mirror=$(debian_mirror | head -n 1)
if [ -z "$mirror" ]; then
    echo "check-fresh-debian: no apt source for $suite on this machine" >&2
    exit 2
fi

if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap ||
        { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap; }
fi

if [ -z "$work" ]; then work=$(mktemp -d /var/tmp/check-fresh-debian.XXXXXX); fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
root=$work/root
if [ -e "$root" ]; then
    echo "check-fresh-debian: $root already exists; give an empty --work directory" >&2
    exit 2
fi

# Undoes every mount under the root, deepest first, and removes the root
# unless asked to keep it. Deleting is refused while anything is still
# mounted there, and never crosses into another file system.
cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    if findmnt -rn -o TARGET | grep -q "^$root\(/\|$\)"; then
        findmnt -rn -o TARGET | grep "^$root\(/\|$\)" | sort -r | while read -r m; do
            umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
        done
    fi
    if findmnt -rn -o TARGET | grep -q "^$root\(/\|$\)"; then
        echo "check-fresh-debian: mounts remain under $root; not removing it" >&2
    elif [ "$keep" = false ]; then
        rm -rf --one-file-system "$work"
    else
        echo "check-fresh-debian: root kept in $root" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

start=$(date +%s)
say() { printf 'check-fresh-debian: [%4ss] %s\n' "$(($(date +%s) - start))" "$*"; }

# 1. The base root: debootstrap's minimal variant, optionally from the cache.
base_tar=${cache:+$cache/$suite-minbase-$(dpkg --print-architecture).tar}
mkdir -p "$root"
if [ -n "$cache" ] && [ -f "$base_tar" ]; then
    say "unpacking the cached base root"
    tar -xpf "$base_tar" -C "$root"
else
    say "debootstrap --variant=minbase $suite from $mirror"
    debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 30 "$work/debootstrap.log" >&2; exit 1; }
    if [ -n "$cache" ]; then
        mkdir -p "$cache"
        tar -cpf "$base_tar.part" -C "$root" . && mv "$base_tar.part" "$base_tar"
    fi
fi

# 2. This machine's apt sources and name server, so that apt in the root
# downloads what it would download here.
rm -f "$root/etc/apt/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ -s "$f" ] || continue
    cp "$f" "$root$f"
    for key in $(grep -ohE '(signed-by=|Signed-By:[[:space:]]*)/[^] ,]+' "$f" | sed -E 's/^(signed-by=|Signed-By:[[:space:]]*)//'); do
        [ -e "$root$key" ] || { mkdir -p "$(dirname "$root$key")" && cp "$key" "$root$key"; }
    done
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

# What the Debian installer writes and debootstrap does not: without
# /etc/hosts the root would differ from every installed machine in how names
# resolve (name service would go to DNS even for localhost).
if [ ! -e "$root/etc/hosts" ]; then
    name=$(hostname)
    cat >"$root/etc/hosts" <<EOF
127.0.0.1	localhost
127.0.1.1	$name

# The following lines are desirable for IPv6 capable hosts
::1     localhost ip6-localhost ip6-loopback
ff02::1 ip6-allnodes
ff02::2 ip6-allrouters
EOF
fi

# 3. A clean clone of the committed branch: nothing uncommitted, no build tree.
say "cloning $ref of $repo"
git clone -q --no-local --branch "$ref" "$repo" "$root/src/kovra"

# 4. The mounts a booted machine has. The root is a mount of its own so that
# the namespace below can make everything under it private.
mount --bind "$root" "$root"
mount --make-private "$root"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
if [ -n "$cache" ]; then
    mkdir -p "$cache/apt-archives/partial"
    mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
fi

in_root=(unshare --mount --pid --fork --propagation private --mount-proc="$root/proc"
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    HOME=/root LANG=C.UTF-8 TERM=dumb CI=true)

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
