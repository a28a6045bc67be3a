#!/usr/bin/env bash
# Installs the kovratill package the way a site would, on a fresh, minimal
# Debian 12 root, and checks that it works from its install: builds the
# package on this machine (scripts/package.sh --check: file list and lintian),
# then in the root `apt-get install ./kovratill_*.deb` must pull every
# dependency by itself (Depends only, no Recommends), and as a normal user
# with a home in the root, under Xvfb:
#   - `sudo kovratill --install-demo-page` puts the demo page in place, once;
#   - the till starts on it and works in ~/.local/share/kovratill, seeded with
#     the sample profiles, where its console.log gets the page's messages;
#   - a page's native calls answer (the profiles come from the seeded folder,
#     so the web process works there too), also with --working-dir;
#   - kovradesk opens its window (found by its X11 class);
#   - --enable-autostart and --disable-autostart add and remove the entry;
#   - `apt-get remove kovratill` removes the programs and leaves the working
#     folders, their logs and the till page.
# apt in the root downloads from this machine's Debian mirror; everything
# after the installs runs in a private network namespace with loopback only.
#
# Usage: scripts/check-deb-install.sh [OPTIONS]
#   --cache DIR   keep the downloaded base root and apt's downloaded packages
#                 in DIR and reuse them (shared with check-fresh-debian.sh)
#   --deb FILE    install this package instead of building one
#   --keep        leave the root in place for a look afterwards
#   --work DIR    where the root is built (default: a new directory in /var/tmp)
#   --log FILE    full output of the steps in the root (default: in /var/tmp)
# Must run as root. Exits 0 when every check passed.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
cache=
deb=
keep=false
work=
log=

usage() { sed -n '/^# Usage:/,/^# Must run/s/^# \{0,1\}//p' "$0"; }

while [ $# -gt 0 ]; do
    case $1 in
    --cache) cache=$2; shift 2 ;;
    --deb) deb=$(realpath "$2"); shift 2 ;;
    --keep) keep=true; shift ;;
    --work) work=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "check-deb-install: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

tool=check-deb-install
# shellcheck source=scripts/fresh-debian-root.sh
. "$repo/scripts/fresh-debian-root.sh"
fresh_root_begin

if [ -z "$deb" ]; then
    say "building the package (scripts/package.sh --check)"
    deb=$("$repo/scripts/package.sh" --out "$work/deb" --check | tail -n 1)
else
    say "lintian $deb"
    lintian --fail-on error "$deb"
fi
say "package: $deb"

# The checks in the root, run as root there; the programs run as the user.
write_steps() {
    cat <<'STEPS'
#!/bin/bash
set -euo pipefail
ip link set lo up
fail() { echo "FAILED: $*"; exit 1; }
pass() { echo "ok: $*"; }

user=tilluser
useradd -m -s /bin/bash "$user"
home=/home/$user
folder=$home/.local/share/kovratill
runtime=/tmp/runtime-$user
install -d -m 0700 -o "$user" -g "$user" "$runtime"
# A plain command prefix, not a function: started with &, $! is then the
# program itself (setpriv and env exec it), so that kill reaches it.
as_user=(setpriv --reuid="$user" --regid="$user" --init-groups env -i PATH=/usr/bin:/bin HOME="$home"
    LANG=C.UTF-8 DISPLAY=:5 XDG_RUNTIME_DIR="$runtime" KOVRA_DIALOG_ANSWER=ok)
# Waits up to $1 seconds for a command to succeed.
wait_for() {
    local limit=$1 waited=0
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$waited" -lt "$limit" ] || return 1
        sleep 1
        waited=$((waited + 1))
    done
}

[ -x /usr/bin/kovratill ] && [ -x /usr/bin/kovradesk ] || fail "programs not in /usr/bin"
"${as_user[@]}" kovratill --help | grep -q -- "--working-dir" || fail "kovratill --help"
"${as_user[@]}" kovradesk --help | grep -q -- "--back-office-host" || fail "kovradesk --help"
pass "--help of both programs"

kovratill --install-demo-page
[ -f /Plovia/assets/www/index.html ] || fail "--install-demo-page put no page in /Plovia/assets/www"
kovratill --install-demo-page | grep -q "left the till page as it is" || fail "second --install-demo-page"
pass "--install-demo-page installs the demo page once"

"${as_user[@]}" Xvfb :5 -screen 0 1366x768x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
wait_for 30 test -S /tmp/.X11-unix/X5 || fail "Xvfb did not start"

# Runs the till as the user until its console log (FILE) has TEXT, then ends it.
run_till_until() {
    local log=$1 text=$2
    shift 2
    "${as_user[@]}" kovratill "$@" >>/tmp/till.log 2>&1 &
    local pid=$!
    if ! wait_for 120 grep -qF "$text" "$log"; then
        kill "$pid" 2>/dev/null || true
        tail -n 20 /tmp/till.log
        fail "no \"$text\" in $log"
    fi
    "${as_user[@]}" xdotool search --class '^KOVRATILL$' >/dev/null || fail "no window of class KOVRATILL"
    kill "$pid"
    wait "$pid" || true
    sleep 1
}

run_till_until "$folder/console.log" "KovraDine demo ready"
[ -f "$folder/dev/58T.ini" ] && [ -f "$folder/node-service/Main.js" ] || fail "working folder not seeded"
[ -d "$folder/cache" ] || fail "no cache in the working folder"
pass "the till runs the demo page in $folder (seeded; console.log, cache)"

# A page of its own asks the native functions; the models come from dev/ of
# the folder the web process works in.
mv /Plovia/assets/www/index.html /Plovia/assets/www/index.html.demo
cat >/Plovia/assets/www/index.html <<'PAGE'
<!DOCTYPE html><html><head><meta charset="utf-8"><title>KovraDine</title></head><body><script>
console.log("probe models " + JSON.stringify(getPrinterModelList().slice().sort()) + " monitors " + getMonitors());
</script></body></html>
PAGE
echo "site profile" >"$folder/dev/site.ini"
run_till_until "$folder/console.log" 'probe models ["58T","8007M","normal","site"] monitors '
grep -F "probe models" "$folder/console.log"
pass "native calls answer in the default folder"

install -d -o "$user" -g "$user" "$home/site"
cd "$home"
run_till_until "$home/site/elsewhere/console.log" 'probe models ["58T","8007M","normal"] monitors ' \
    --working-dir=site/elsewhere
pass "native calls answer with --working-dir (relative to the start directory)"
mv /Plovia/assets/www/index.html.demo /Plovia/assets/www/index.html

"${as_user[@]}" kovradesk >/tmp/desk.log 2>&1 &
desk=$!
wait_for 60 "${as_user[@]}" xdotool search --class '^Kovradesk$' || { tail -n 20 /tmp/desk.log; fail "no kovradesk window"; }
kill "$desk"
wait "$desk" || true
pass "kovradesk opens its window (class Kovradesk)"

"${as_user[@]}" kovratill --enable-autostart
[ -f "$home/.config/autostart/kovratill.desktop" ] || fail "--enable-autostart"
"${as_user[@]}" kovratill --disable-autostart
[ ! -e "$home/.config/autostart/kovratill.desktop" ] || fail "--disable-autostart"
pass "autostart on and off"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kovratill
[ ! -e /usr/bin/kovratill ] && [ ! -e /usr/lib/kovratill ] || fail "programs left after apt-get remove"
[ -f "$folder/dev/58T.ini" ] && [ -f "$folder/dev/site.ini" ] && [ -s "$folder/console.log" ] ||
    fail "apt-get remove lost the working folder"
[ -s "$home/site/elsewhere/console.log" ] || fail "apt-get remove lost the --working-dir folder"
[ -f /Plovia/assets/www/index.html ] || fail "apt-get remove lost the till page"
pass "apt-get remove removes the programs and keeps folders, logs and page"
echo "all checks passed"
STEPS
}

fresh_root_create
fresh_root_mount
# Daemons that packages start from their maintainer scripts (the CUPS
# scheduler) would run in this machine's network; a chroot starts none.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 0755 "$root/usr/sbin/policy-rc.d"
install -m 0644 "$deb" "$root/srv/"
write_steps >"$root/srv/check-steps.sh"
chmod 0755 "$root/srv/check-steps.sh"

[ -n "$log" ] || log=$(mktemp /var/tmp/check-deb-install.XXXXXX.log)
status=0
say "apt-get install ./$(basename "$deb") in the root (output in $log)"
"${in_root[@]}" DEBIAN_FRONTEND=noninteractive /bin/sh -c '
    set -e
    apt-get update -q
    apt-get install -y -q --no-install-recommends ./srv/kovratill_*.deb
    # What the checks use, installed only after the package has shown that
    # it brings all it needs.
    apt-get install -y -q --no-install-recommends xvfb xdotool iproute2' </dev/null >"$log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
    say "checking the installed programs in a private network namespace"
    unshare --net "${in_root[@]:1}" /srv/check-steps.sh </dev/null >>"$log" 2>&1 || status=$?
fi

say "finished with status $status; the last lines:"
tail -n 30 "$log"
say "full output: $log"
exit "$status"
