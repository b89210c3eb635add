#!/bin/sh
# Runs one test command with HOME, the XDG folders, TMPDIR and the working directory inside a
# fresh temporary folder, removed afterwards. Keeps the command's exit status.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-test.XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT INT TERM
mkdir -p "$root/home" "$root/data" "$root/config" "$root/cache" "$root/tmp" "$root/work"
mkdir -m 700 "$root/runtime"
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
       XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp"
export KESTROVA_TEST_ROOT="$root"
# Widget-free tests run on Qt's offscreen platform unless the caller chose one (gui tests).
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
cd "$root/work" || exit 1
"$@"
