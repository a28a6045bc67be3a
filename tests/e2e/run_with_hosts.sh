#!/bin/sh
# Runs a command in a private mount namespace (started with
# `unshare -m --propagation private`) whose /etc/hosts is HOSTS_FILE, so that
# the command resolves the names a test gives it through the system's own
# resolver (name service reads /etc/hosts first) without asking any other host.
# Nothing runs when the file cannot be put in place.
#
# A machine without /etc/hosts (a bare root made by debootstrap) has nothing
# to bind the file onto, and creating one would change the machine. There the
# namespace sees /etc through an overlay whose only entry is the hosts file;
# the overlay's layer lives on a tmpfs over HOSTS_FILE's directory, so give
# the file a directory of its own that COMMAND does not need.
# Usage: run_with_hosts.sh HOSTS_FILE COMMAND [ARGUMENTS...]
set -e
hosts_file=$1
shift
# Name service must read /etc/hosts before any other source: otherwise (and
# with no /etc/nsswitch.conf, which means DNS first) the lookup would leave
# the machine before the file is read.
if [ "$(awk '$1 == "hosts:" { print $2; exit }' /etc/nsswitch.conf 2>/dev/null)" != files ]; then
    echo "run_with_hosts: name service does not read /etc/hosts first (see /etc/nsswitch.conf)" >&2
    exit 1
fi
if [ -e /etc/hosts ]; then
    mount --bind "$hosts_file" /etc/hosts
    cmp -s "$hosts_file" /etc/hosts
else
    layer=$(dirname "$hosts_file")
    # Still readable once the tmpfs hides it.
    exec 3<"$hosts_file"
    mount -t tmpfs -o size=1m,mode=0755 kovra-test-hosts "$layer"
    mkdir "$layer/upper" "$layer/work"
    cat <&3 >"$layer/upper/hosts"
    exec 3<&-
    chmod 0644 "$layer/upper/hosts"
    mount -t overlay -o "lowerdir=/etc,upperdir=$layer/upper,workdir=$layer/work" kovra-test-etc /etc
    cmp -s "$layer/upper/hosts" /etc/hosts
fi
exec "$@"
