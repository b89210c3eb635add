#!/usr/bin/env bash
# Pictures of the real program as a user sees it, taken by the GUI end-to-end tests at the
# moments they reach (private Xvfb, PulseAudio and program, all stopped afterwards):
#   control-bar-idle, count-down, recording, paused, settings, hot-key-dialog, area-selection
#
#   scripts/screenshots.sh [OUT_DIR]      (default /work/shots; build dir: $KESTROVA_BUILD_DIR,
#                                          default build/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${KESTROVA_BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-/work/shots}")

cmake --build "$build" -j 2 --target gui_e2e_tests
mkdir -p "$out"
tests="RecordingControlsTest.ClickStart*:RecordingControlsTest.Pause*:RecordingControlsTest.Timed*"
tests+=":HotKeyTest.TheHotKeyDialog*:Drags/AreaSelectionTest.*/odd_size"
KESTROVA_SHOTS_DIR=$out KESTROVA_APP_DIR=$build/app KESTROVA_SOURCE_DIR=$root QT_QPA_PLATFORM=xcb \
    "$root/tests/isolate.sh" "$build/tests/host/program/gui_e2e/gui_e2e_tests" --gtest_filter="$tests"
ls -1 "$out"/*.png
