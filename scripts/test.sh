#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite in build/, then the
# pool and queue tests again in a ThreadSanitizer build (build-tsan/). Tests that need real
# servers (X, sound, RTMP, HTTP) start and stop their own, on loopback, under a temporary folder.
#
#   scripts/test.sh              everything
#   scripts/test.sh -L unit      only one label (unit, e2e, gui, tsan); passed on to ctest
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${KESTROVA_BUILD_DIR:-$root/build}
tsan_build=${KESTROVA_TSAN_BUILD_DIR:-$root/build-tsan}
jobs=$(nproc)

"$here/setup.sh"

echo "== tests =="
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"

if [ $# -eq 0 ] || [ "$*" = "-L tsan" ]; then
    echo "== ThreadSanitizer: pools and queues =="
    cmake -S "$root" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DKESTROVA_SANITIZE=thread -DKESTROVA_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$tsan_build" -j "$jobs" --target tsan_tests
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir "$tsan_build" --output-on-failure -L tsan
fi
