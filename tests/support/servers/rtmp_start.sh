#!/usr/bin/env bash
# Starts nginx with the RTMP module on 127.0.0.1:PORT, every runtime file under DIR.
# Application "live" records every published stream into DIR/rec (one .flv per publish).
# Prints the master's PID on success; stop it with rtmp_stop.sh DIR (or kill that PID).
#
#   rtmp_start.sh PORT DIR
set -eu
port=$1
dir=$2
module=${KESTROVA_RTMP_MODULE:-/usr/lib/nginx/modules/ngx_rtmp_module.so}

mkdir -p "$dir/rec" "$dir/logs"
user_line=""
# The worker writes the recordings; as root it must be allowed to keep root's rights.
[ "$(id -u)" -eq 0 ] && user_line="user root;"

cat > "$dir/nginx.conf" <<CONF
load_module $module;
$user_line
worker_processes 1;
daemon on;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 64; }
rtmp {
    server {
        listen 127.0.0.1:$port;
        chunk_size 4096;
        application live {
            live on;
            record all;
            record_path $dir/rec;
            record_unique on;
        }
    }
}
CONF

nginx -p "$dir/" -c "$dir/nginx.conf" -e "$dir/error.log"

# The master writes its pid file once it listens; wait a bounded time for both.
tries=0
while [ ! -s "$dir/nginx.pid" ] || ! (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "rtmp_start.sh: nginx did not come up on 127.0.0.1:$port" >&2
        cat "$dir/error.log" >&2 2>/dev/null || true
        [ -s "$dir/nginx.pid" ] && kill "$(cat "$dir/nginx.pid")" 2>/dev/null
        exit 1
    fi
    sleep 0.05
done
cat "$dir/nginx.pid"
