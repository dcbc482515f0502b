#!/usr/bin/env bash
# The Debian package as a user gets it: `./vexa package` builds it, its control data, files,
# desktop entry and AppStream metainfo are checked, apt installs it, the app and the tools run
# from PATH, the menu entry and the icon are in place, and removing it takes every file away.
# The machine is left with the packages it had, whichever step fails.
#
# Needs root and apt; exits with 77 (skipped) where it cannot run, and where vexavideo is
# installed already, since the test would replace that installation and then remove it.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
PACKAGE=vexavideo
BINARIES=(vexavideo vexa-cli vexa-play vexa-fetch vexa-portal)
METAINFO=usr/share/metainfo/localhost.vexa.vexavideo.metainfo.xml
DESKTOP=usr/share/applications/vexavideo.desktop
ICON=usr/share/icons/hicolor/scalable/apps/vexavideo.svg
EXPECTED_FILES=("${BINARIES[@]/#/usr/bin/}" "$DESKTOP" "$ICON" "$METAINFO")

say() { printf 'package test: %s\n' "$*" >&2; }
fail() {
    printf 'package test: FAILED: %s\n' "$*" >&2
    exit 1
}
skip() {
    say "skipped: $*"
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg dpkg-deb dpkg-query apt-get desktop-file-validate appstreamcli readelf; do
    command -v "$tool" >/dev/null || skip "$tool is missing (./vexa setup installs it)"
done
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
! installed "$PACKAGE" || skip "$PACKAGE is installed on this machine already; remove it to run this test"

WORK=$(mktemp -d)
INSTALLED_BY_US=0
cleanup() {
    if [ "$INSTALLED_BY_US" -eq 1 ] && installed "$PACKAGE"; then
        say "removing $PACKAGE after a failed step"
        dpkg --purge "$PACKAGE" >/dev/null || say "could not remove $PACKAGE: run dpkg --purge $PACKAGE"
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The package's path is what `./vexa package` prints last on standard output.
DEB=$("$ROOT/vexa" package | tail -n 1)
[ -f "$DEB" ] || fail "./vexa package made no package (it printed '$DEB')"
say "built $(basename "$DEB") ($(du -h "$DEB" | cut -f1))"

# --- the package file ---------------------------------------------------------------------
field() { dpkg-deb --field "$DEB" "$1"; }
[ "$(field Package)" = "$PACKAGE" ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = video ] || fail "Section is '$(field Section)'"
VERSION=$(field Version)
[ "$(basename "$DEB")" = "${PACKAGE}_${VERSION}_$(dpkg --print-architecture).deb" ] ||
    fail "the file name $(basename "$DEB") does not carry version $VERSION"

# Depends comes from the binaries: every entry a package name with an optional version, and
# the libraries the app and tools link among them. Qt loads the app's SVG artwork through a
# plugin of libqt6svg6 that no binary links, so without that entry the artwork is blank.
DEPENDS=$(field Depends)
say "Depends: $DEPENDS"
IFS=',' read -r -a entries <<<"$DEPENDS"
[ "${#entries[@]}" -gt 0 ] || fail "Depends is empty"
for entry in "${entries[@]}"; do
    grep -Eq '^ *[a-z0-9][a-z0-9.+-]+(:any)?( \((<<|<=|=|>=|>>) [^ )]+\))?( *\| *[a-z0-9][a-z0-9.+-]+( \([^)]+\))?)* *$' \
        <<<"$entry" || fail "Depends entry '$entry' is not a package relation"
done
NAMES=$(sed 's/([^)]*)//g; s/|/,/g' <<<"$DEPENDS" | tr ',' '\n' | awk 'NF { print $1 }')
for library in libc6 libstdc++6 libqt6widgets6 libqt6svg6 libavcodec59 libcurl4 libsqlite3-0 libsdl2-2.0-0; do
    grep -qxF "$library" <<<"$NAMES" || fail "Depends lacks $library"
done

# Exactly the expected files, nothing from the tests or the build tree.
dpkg-deb --contents "$DEB" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$WORK/files"
printf '%s\n' "${EXPECTED_FILES[@]}" | sort >"$WORK/expected"
diff -u "$WORK/expected" "$WORK/files" >&2 || fail "the package's files differ from the expected ones (above)"

dpkg-deb --extract "$DEB" "$WORK/root"
for binary in "${BINARIES[@]}"; do
    ! readelf -S --wide "$WORK/root/usr/bin/$binary" | grep -q '\.debug_' ||
        fail "usr/bin/$binary keeps its debug information"
done
desktop-file-validate "$WORK/root/$DESKTOP" || fail "desktop-file-validate rejects $DESKTOP"
# The metainfo in the tree as installed, so its launchable must name this desktop entry.
appstreamcli validate-tree --no-net "$WORK/root" || fail "appstreamcli rejects $METAINFO in the package's tree"

# --- installed with apt -------------------------------------------------------------------
dpkg-query -W -f='${Package}\n' | sort >"$WORK/packages-before"
# apt must find every dependency on this machine already: the test installs nothing else and
# fetches nothing, so what it removes afterwards is all it added.
export DEBIAN_FRONTEND=noninteractive
apt-get --simulate --no-install-recommends install "$DEB" >"$WORK/plan" 2>&1 ||
    fail "apt cannot install the package: $(cat "$WORK/plan")"
if grep '^Inst ' "$WORK/plan" | grep -v "^Inst $PACKAGE " >"$WORK/extra"; then
    fail "the package needs packages this machine lacks (./vexa setup installs them): $(cut -d' ' -f2 "$WORK/extra" | xargs)"
fi
INSTALLED_BY_US=1
apt-get install -y -qq --no-install-recommends "$DEB" >"$WORK/install.log" 2>&1 ||
    fail "apt-get install failed: $(cat "$WORK/install.log")"
installed "$PACKAGE" || fail "dpkg does not list $PACKAGE as installed"

# From PATH, in a plain environment and away from the source tree.
run() { (cd / && env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME="$WORK" "$@"); }
for binary in "${BINARIES[@]}"; do
    [ "$(run sh -c "command -v $binary")" = "/usr/bin/$binary" ] || fail "$binary is not /usr/bin/$binary on PATH"
    ! run ldd "/usr/bin/$binary" | grep 'not found' || fail "$binary misses libraries"
done
[ "$(run vexavideo --version)" = "vexavideo $VERSION" ] || fail "vexavideo --version printed '$(run vexavideo --version 2>&1)'"
run vexa-cli --help | grep -q '^usage: vexa-cli' || fail "vexa-cli --help printed no usage"
run vexa-portal --help | grep -q '^usage: vexa-portal' || fail "vexa-portal --help printed no usage"

# In the desktop menu: the entry, the program it starts and its icon.
desktop-file-validate "/$DESKTOP" || fail "the installed desktop entry is invalid"
[ "$(sed -n 's/^Exec=//p' "/$DESKTOP")" = "vexavideo %U" ] || fail "the menu entry does not start vexavideo with the links it is given"
grep -qx 'MimeType=x-scheme-handler/vexavideo;' "/$DESKTOP" || fail "the menu entry does not take vexavideo:// links"
[ "$(sed -n 's/^Icon=//p' "/$DESKTOP")" = vexavideo ] && [ -s "/$ICON" ] || fail "the menu entry's icon is not in hicolor"
say "installed; vexavideo, vexa-cli and vexa-portal run from PATH"

# --- removed ------------------------------------------------------------------------------
apt-get remove -y -qq --purge "$PACKAGE" >"$WORK/remove.log" 2>&1 ||
    fail "apt-get remove failed: $(cat "$WORK/remove.log")"
INSTALLED_BY_US=0
! installed "$PACKAGE" || fail "$PACKAGE is still installed after apt-get remove"
for file in "${EXPECTED_FILES[@]}"; do
    [ ! -e "/$file" ] || fail "/$file is still there after removal"
done
dpkg-query -W -f='${Package}\n' | sort >"$WORK/packages-after"
diff -u "$WORK/packages-before" "$WORK/packages-after" >&2 || fail "the machine's packages changed (above)"
say "removed; the machine has the packages it had"
