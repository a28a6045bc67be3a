# Sourced by scripts/check-fresh-debian.sh and scripts/check-deb-install.sh:
# a fresh, minimal Debian root built with debootstrap, with this machine's apt
# sources and name server, the mounts a booted machine has, and a command
# prefix that runs inside it in private mount and PID namespaces.
#
# The sourcing script sets, before calling these functions:
#   tool    its name, for messages
#   suite   the Debian suite (bookworm)
#   work    where the root is built (a new, empty directory is fine)
#   cache   a directory that keeps the base root and apt's downloads, or empty
#   keep    true to leave the root in place afterwards
# and gets: root (the root's path), mirror, start, say, in_root (the prefix).

say() { printf '%s: [%4ss] %s\n' "$tool" "$(($(date +%s) - start))" "$*"; }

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

# Checks that this machine can build the root (root user, an apt source for
# the suite, debootstrap) and claims the work directory. Exits on failure.
fresh_root_begin() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "$tool: must run as root (debootstrap, chroot and namespaces)" >&2
        exit 2
    fi
    mirror=$(debian_mirror | head -n 1)
    if [ -z "$mirror" ]; then
        echo "$tool: no apt source for $suite on this machine" >&2
        exit 2
    fi
    if ! command -v debootstrap >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap ||
            { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap; }
    fi
    if [ -z "$work" ]; then work=$(mktemp -d "/var/tmp/$tool.XXXXXX"); fi
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
    root=$work/root
    if [ -e "$root" ]; then
        echo "$tool: $root already exists; give an empty --work directory" >&2
        exit 2
    fi
    trap fresh_root_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    start=$(date +%s)
}

# Undoes every mount under the root, deepest first, and removes the root
# unless asked to keep it. Deleting is refused while anything is still
# mounted there, and never crosses into another file system.
fresh_root_cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    if findmnt -rn -o TARGET | grep -q "^$root\(/\|$\)"; then
        findmnt -rn -o TARGET | grep "^$root\(/\|$\)" | sort -r | while read -r m; do
            umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
        done
    fi
    if findmnt -rn -o TARGET | grep -q "^$root\(/\|$\)"; then
        echo "$tool: mounts remain under $root; not removing it" >&2
    elif [ "$keep" = false ]; then
        rm -rf --one-file-system "$work"
    else
        echo "$tool: root kept in $root" >&2
    fi
    exit "$status"
}

# The base root (debootstrap's minimal variant, optionally from the cache),
# then this machine's apt sources, name server and hosts file.
fresh_root_create() {
    local base_tar=${cache:+$cache/$suite-minbase-$(dpkg --print-architecture).tar}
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

    # This machine's apt sources and name server, so that apt in the root
    # downloads what it would download here.
    local f key name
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
    # /etc/hosts the root would differ from every installed machine in how
    # names resolve (name service would go to DNS even for localhost).
    if [ ! -e "$root/etc/hosts" ]; then
        name=$(hostname)
        cat >"$root/etc/hosts" <<HOSTS
127.0.0.1	localhost
127.0.1.1	$name

# The following lines are desirable for IPv6 capable hosts
::1     localhost ip6-localhost ip6-loopback
ff02::1 ip6-allnodes
ff02::2 ip6-allrouters
HOSTS
    fi
}

# The mounts a booted machine has. The root is a mount of its own so that the
# namespace of in_root can make everything under it private.
fresh_root_mount() {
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
}
