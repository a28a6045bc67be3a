#!/bin/sh
# Runs a command in a private mount namespace (started with
# `unshare -m --propagation private`) where /Plovia/assets/www/ holds the
# files of PAGE_DIR, so that tests never touch a real till page.
# Usage: run_in_namespace.sh PAGE_DIR COMMAND [ARGUMENTS...]
set -e
page_dir=$1
shift
[ -d /Plovia ] || mkdir /Plovia
mount -t tmpfs -o size=64m,mode=0755 kovra-test-pages /Plovia
mkdir -p /Plovia/assets/www
if [ -n "$page_dir" ]; then
    cp -R "$page_dir"/. /Plovia/assets/www/
fi
exec "$@"
