#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster in a temporary folder, reachable only on a
# Unix socket there (no TCP), for the service's tests and load test.
#   tools/pg_scratch.sh start PORT   -> prints the folder, then the database URL
#   tools/pg_scratch.sh stop DIR | restart DIR | pause DIR
# initdb refuses to run as root: as root the cluster runs as the "postgres" user.
set -euo pipefail
BIN=/usr/lib/postgresql/15/bin
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case "${1:-}" in
  start)
    port="${2:?port}"
    dir="$(mktemp -d /tmp/skyglide-pg.XXXXXX)"
    chmod 755 "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
    as_owner "$BIN/initdb" -A trust -U postgres -E UTF8 --locale=C.UTF-8 -D "$dir/data" >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    echo "$port" >"$dir/port"
    as_owner "$BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-k $dir -p $port -c listen_addresses= -c fsync=on" start >/dev/null
    as_owner "$BIN/createdb" -h "$dir" -p "$port" -U postgres skyglide
    echo "$dir"
    echo "postgresql://postgres@/skyglide?host=$dir&port=$port"
    ;;
  stop)
    dir="${2:?dir}"
    as_owner "$BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  pause)
    # Stops the server but keeps the cluster, for the "database gone" test.
    as_owner "$BIN/pg_ctl" -D "${2:?dir}/data" -m fast -w stop >/dev/null
    ;;
  restart)
    dir="${2:?dir}"
    port="$(cat "$dir/port")"
    as_owner "$BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-k $dir -p $port -c listen_addresses= -c fsync=on" start >/dev/null
    ;;
  *)
    echo "usage: $0 start PORT | stop DIR | pause DIR | restart DIR" >&2
    exit 2
    ;;
esac
