#!/usr/bin/env bash
# Builds the Debian package kovratill_VERSION_ARCH.deb from the normal build
# (build/, or $KOVRA_BUILD_DIR; configured here when it is not yet): the
# install rules of packaging/CMakeLists.txt put the files into a staging root
# under /usr, dpkg-shlibdeps computes the library dependencies of every program
# and module in it, and dpkg-deb packs it with root as the owner of every file.
#
# Usage: scripts/package.sh [--out DIR] [--check]
#   --out DIR   where the .deb goes (default: the build directory)
#   --check     also compare the package's file list with
#               packaging/expected-files.txt (a missing or an unexpected file
#               fails), check the systemd user unit with systemd-analyze
#               (it must say nothing) and run lintian, which must report no
#               errors
# The version comes from packaging/changelog. Prints the package's path last.
set -euo pipefail
umask 022

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVRA_BUILD_DIR:-$root/build}
out=
check=false

usage() { sed -n '/^# Usage:/,/^# The version/s/^# \{0,1\}//p' "$0"; }

while [ $# -gt 0 ]; do
    case $1 in
    --out) out=$2; shift 2 ;;
    --check) check=true; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "package: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done
say() { echo "package: $*" >&2; }

# systemd-analyze checks the unit as the user's manager would load it. It
# wants the programs the unit runs where the unit names them, so it checks a
# copy that names the staged ones; it reports a bad setting and goes on, so
# anything it says is a failure.
verify_unit() {
    local staged=$1/root check=$1/unit-check output
    mkdir -p "$check/runtime"
    chmod 0700 "$check/runtime"
    sed "s|^ExecStart=/usr/|ExecStart=$staged/usr/|" "$staged/usr/lib/systemd/user/kovratill.service" \
        >"$check/kovratill.service"
    if ! output=$(XDG_RUNTIME_DIR=$check/runtime systemd-analyze --user --man=no verify \
        "$check/kovratill.service" 2>&1) || [ -n "$output" ]; then
        printf '%s\n' "$output" >&2
        say "systemd-analyze found faults in packaging/kovratill.service"
        exit 1
    fi
}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
# Instrumented programs need the sanitizer runtime preloaded: never ship them.
if grep -Eq '^KOVRA_SANITIZE:STRING=.+' "$build/CMakeCache.txt"; then
    say "$build is a sanitizer build; package from a normal build (KOVRA_BUILD_DIR)"
    exit 2
fi
cmake --build "$build" --target kovra_package_contents -j "${KOVRA_JOBS:-$(nproc)}" >&2

version=$(dpkg-parsechangelog -l "$root/packaging/changelog" -S Version)
arch=$(dpkg --print-architecture)
stage=$build/package-staging
rm -rf --one-file-system "$stage"
mkdir -p "$stage/root/DEBIAN" "$stage/shlibdeps/debian"
DESTDIR=$stage/root cmake --install "$build" --prefix /usr --strip >&2

# dpkg-shlibdeps reads the package's name from a debian/control of its own.
printf 'Source: kovratill\n\nPackage: kovratill\nArchitecture: any\n' >"$stage/shlibdeps/debian/control"
elf_files=()
while IFS= read -r -d '' f; do
    [ "$(od -An -c -N 4 "$f" | tr -d ' ')" = '177ELF' ] && elf_files+=("$f")
done < <(find "$stage/root/usr" -type f -print0 | sort -z)
shlib_depends=$(cd "$stage/shlibdeps" && dpkg-shlibdeps -O "${elf_files[@]/#/-e}" | sed -n 's/^shlibs:Depends=//p')
if [ -z "$shlib_depends" ]; then
    say "dpkg-shlibdeps found no library dependencies"
    exit 1
fi

installed_size=$(du -sk --apparent-size "$stage/root/usr" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
    -e "s/@SHLIB_DEPENDS@/$shlib_depends/" "$root/packaging/control.in" >"$stage/root/DEBIAN/control"
(cd "$stage/root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/root/DEBIAN/md5sums"
chmod 0644 "$stage/root/DEBIAN/control" "$stage/root/DEBIAN/md5sums"
install -m 0755 "$root/packaging/postinst" "$stage/root/DEBIAN/postinst"

out=${out:-$build}
mkdir -p "$out"
deb=$(cd "$out" && pwd)/kovratill_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage/root" "$deb" >&2

if [ "$check" = true ]; then
    # Files and links, not directories: what a change to the install rules or
    # to the shipped resources would add or lose.
    if ! diff -u --label expected --label package "$root/packaging/expected-files.txt" \
        <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e '/\/$/d' | sort); then
        say "the package's files differ from packaging/expected-files.txt"
        exit 1
    fi
    say "file list matches packaging/expected-files.txt"
    verify_unit "$stage"
    say "systemd-analyze: the user unit is sound"
    lintian --fail-on error "$deb" >&2
    say "lintian: no errors"
fi
echo "$deb"
