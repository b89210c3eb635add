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
# The program shows the Chinese texts of its code or their English translation, by the locale;
# the tests check the Chinese texts, so the locale is fixed here instead of taken from the
# machine. C.UTF-8 exists on every Debian system; LANGUAGE names the message language without
# needing a generated zh_CN locale. A test of another language sets these for its own child.
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=zh_CN
# Widget-free tests run on Qt's offscreen platform unless the caller chose one (gui tests).
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
cd "$root/work" || exit 1
"$@"
