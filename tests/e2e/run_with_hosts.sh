#!/bin/sh
# Runs a command in a private mount namespace (started with
# `unshare -m --propagation private`) whose /etc/hosts is HOSTS_FILE, so that
# the command resolves the names a test gives it without asking any other
# host. Nothing runs when the file cannot be put in place.
# Usage: run_with_hosts.sh HOSTS_FILE COMMAND [ARGUMENTS...]
set -e
hosts_file=$1
shift
mount --bind "$hosts_file" /etc/hosts
cmp -s "$hosts_file" /etc/hosts
exec "$@"
