#!/usr/bin/env bash
# Builds the Debian package kestrova_<version>_amd64.deb into the build folder ($KESTROVA_BUILD_DIR,
# default build/) and prints its path. The version is the one in CMakeLists.txt's project().
# Needs what scripts/setup.sh installs (dpkg-shlibdeps comes with dpkg-dev).
#
#   scripts/package.sh
#   sudo apt-get install ./build/kestrova_*_amd64.deb      # then: kestrova, or the menu entry
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${KESTROVA_BUILD_DIR:-$root/build}

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# cpack installs from the build tree, which must be complete (it is after scripts/setup.sh).
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake) >&2
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$build/kestrova_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package: cpack made no $deb" >&2; exit 1; }
echo "$deb"
