#!/usr/bin/env bash
# The Debian package as a user meets it: scripts/package.sh builds it; lintian, the desktop
# entry's and the AppStream validators find no errors; the manual page names every option the
# program has; apt installs it with its dependencies from the archive; the installed program
# reports its version and makes a 3-second recording on a private Xvfb, read back with ffprobe;
# a purge then leaves none of its files. Whatever happens, the machine is left as it was: the
# package and any package apt pulled in for it are purged again, Xvfb is stopped.
#
#   tests/package/package_test.sh [PACKAGE.deb]   (default: build it with scripts/package.sh)
#
# Needs root or sudo (apt). Refuses to run where kestrova is installed already, so it never
# replaces a user's installation.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export KESTROVA_BUILD_DIR=${KESTROVA_BUILD_DIR:-$root/build}

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -y -qq "$@"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
fail() { echo "package test: FAILED: $*" >&2; exit 1; }

if installed kestrova; then
    fail "kestrova is installed on this machine already; remove it first (apt-get purge kestrova)"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-package.XXXXXX")
before=$work/packages-before
dpkg-query -W -f='${Package}\n' | sort >"$before"
source "$root/scripts/lib/xvfb.sh"
cleanup() {
    local status=$?
    xvfb_stop
    if installed kestrova; then apt_get purge kestrova >/dev/null || true; fi
    # Whatever apt brought in for the package goes too.
    local added
    added=$(dpkg-query -W -f='${Package}\n' | sort | comm -13 "$before" - | tr '\n' ' ')
    [ -z "$added" ] || apt_get purge $added >/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== package: build =="
if [ $# -gt 0 ]; then
    deb=$(realpath "$1")
else
    deb=$("$root/scripts/package.sh" | tail -n 1)
fi
[ -f "$deb" ] || fail "no package $deb"
version=$(dpkg-deb -f "$deb" Version)
[[ "$(basename "$deb")" == "kestrova_${version}_amd64.deb" ]] || fail "package named $(basename "$deb")"
echo "$deb"
dpkg-deb -f "$deb" Depends

echo "== package: lintian =="
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

echo "== package: desktop entry, AppStream, manual page =="
tree=$work/tree
dpkg-deb -x "$deb" "$tree"
desktop-file-validate "$tree/usr/share/applications/io.kestrova.Kestrova.desktop" ||
    fail "desktop-file-validate reports errors"
appstreamcli validate --no-net "$tree/usr/share/metainfo/io.kestrova.Kestrova.metainfo.xml" ||
    fail "appstreamcli reports errors"
newest=$(grep -o '<release version="[^"]*"' "$tree/usr/share/metainfo/io.kestrova.Kestrova.metainfo.xml" |
         head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the metainfo's newest release is $newest, the package is $version"
manual=$(zcat "$tree/usr/share/man/man1/kestrova.1.gz")
options=$("$KESTROVA_BUILD_DIR/app/Kestrova" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
for option in $options; do
    grep -qF -- "${option//-/\\-}" <<<"$manual" || fail "the manual page does not describe $option"
done
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256 512x512 scalable; do
    ls "$tree/usr/share/icons/hicolor/$size/apps/io.kestrova.Kestrova."* >/dev/null ||
        fail "no $size icon"
done

echo "== package: install with apt =="
apt_get install "$deb" >/dev/null || fail "apt-get install $deb failed"
[ -x /usr/bin/kestrova ] && [ -x /usr/lib/kestrova/Kestrova ] || fail "program not installed"
[ "$(/usr/bin/kestrova --version)" = "Kestrova $version" ] ||
    fail "kestrova --version says '$(/usr/bin/kestrova --version)'"

echo "== package: a 3-second recording with the installed program =="
xvfb_start
home=$work/home
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/videos"
mkdir -m 700 "$home/runtime"
movie=$home/videos/first.mp4
status=0
env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" \
    XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
    QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    timeout 180 /usr/bin/kestrova --record --duration 3 --output "$movie" --no-audio \
    >"$work/record.out" 2>&1 || status=$?
cat "$work/record.out"
[ "$status" -eq 0 ] || fail "kestrova --record exited with $status"
grep -qx "saved: $movie" "$work/record.out" || fail "no 'saved: $movie' line"
probe=$(ffprobe -v error -show_entries stream=codec_name -show_entries format=duration \
        -of default=noprint_wrappers=1 "$movie") || fail "ffprobe cannot read $movie"
echo "$probe"
grep -qx 'codec_name=h264' <<<"$probe" || fail "no H.264 picture"
grep -qx 'codec_name=aac' <<<"$probe" || fail "no AAC sound track"
duration=$(sed -n 's/^duration=//p' <<<"$probe")
# The sound path takes its time to get going (the scripted-recording tests allow the same).
awk -v d="$duration" 'BEGIN { exit !(d > 1.5 && d < 6) }' || fail "the movie lasts $duration s"
xvfb_stop

echo "== package: purge =="
apt_get purge kestrova >/dev/null || fail "apt-get purge kestrova failed"
left=""
while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] && left+=" $path"
done < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
[ -z "$left" ] || fail "files left after the purge:$left"
[ ! -e /usr/lib/kestrova ] || fail "/usr/lib/kestrova left after the purge"
echo "package test: passed"
