#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite in build/, then the
# tests labelled "tsan" (pools, queues) in a ThreadSanitizer build (build-tsan/) and those
# labelled "asan" in an AddressSanitizer build (build-asan/), and the Debian package
# (tests/package/package_test.sh). Tests that need real servers
# (X, sound, RTMP, HTTP) start and stop their own, on loopback, under a temporary folder.
#
#   scripts/test.sh              everything
#   scripts/test.sh -L unit      only the main build's tests with that label (passed to ctest)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${KESTROVA_BUILD_DIR:-$root/build}
jobs=$(nproc)

"$here/setup.sh"

echo "== tests =="
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
[ $# -eq 0 ] || exit 0

# Builds, checks, installs, runs and purges the Debian package (needs root or sudo for apt).
"$root/tests/package/package_test.sh"

# sanitizer_pass NAME SANITIZER: builds only the tests labelled NAME with -fsanitize=SANITIZER
# and runs them.
sanitizer_pass() {
    local name=$1 sanitizer=$2 dir=$root/build-$1
    echo "== $name: tests built with -fsanitize=$sanitizer =="
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DKESTROVA_SANITIZE="$sanitizer" -DKESTROVA_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$dir" -j "$jobs" --target "${name}_tests"
    ctest --test-dir "$dir" --output-on-failure -L "$name"
}
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1"
sanitizer_pass tsan thread
if grep -rqs 'LABELS.*asan' "$root/tests"; then
    sanitizer_pass asan address
fi
