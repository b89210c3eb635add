# Shared by the capture benchmarks (sourced, not run): where the build is, a private home and a
# private X server. Set "repo" (the repository's root) before sourcing; set "run" (the
# benchmark's temporary folder) and "xvfb_pid" (empty) before calling the functions.

# The build in $KESTROVA_BUILD_DIR (default build/, relative to the repository): the benchmark's
# tools and the runnable program tree.
build=${KESTROVA_BUILD_DIR:-build}
case $build in /*) ;; *) build=$repo/$build ;; esac
tools=$build/bench/capture
app=$build/app

# A private HOME and XDG folders under $run, so no recorder reads or writes the user's.
rig_private_home() {
    mkdir -m 700 -p "$run/xdg" && mkdir -p "$run/home"
    export XDG_RUNTIME_DIR=$run/xdg HOME=$run/home XDG_DATA_HOME=$run/home/data \
           XDG_CONFIG_HOME=$run/home/config XDG_CACHE_HOME=$run/home/cache
}

# Starts Xvfb with one WxH screen (no TCP, MIT-SHM on), run through PREFIX (e.g. "nice -n -5"),
# sets xvfb_pid and exports DISPLAY; false when it does not come up. -displayfd: the server picks
# a free display itself and tells us, so parallel runs never clash.
rig_start_xvfb() {  # WxH [prefix...]
    local size=$1
    shift
    "$@" Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset +extension MIT-SHM \
        3>"$run/display" >"$run/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
    [ -s "$run/display" ] || { echo "Xvfb did not start (see $run/xvfb.log)" >&2; return 1; }
    export DISPLAY=:$(head -1 "$run/display")
}
