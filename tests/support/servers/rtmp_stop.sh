#!/usr/bin/env bash
# Stops the nginx started by rtmp_start.sh under DIR: TERM to the master's PID, then waits (bounded)
# until it is gone so its recordings are closed; KILL if it does not go.
#
#   rtmp_stop.sh DIR
set -u
dir=$1
[ -s "$dir/nginx.pid" ] || exit 0
pid=$(cat "$dir/nginx.pid")
kill -TERM "$pid" 2>/dev/null || exit 0
tries=0
while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        kill -KILL "$pid" 2>/dev/null
        break
    fi
    sleep 0.05
done
exit 0
