#!/usr/bin/env bash
# A PostgreSQL server for the tests, run as the user running them:
#   pg-server.sh start DIR   makes a cluster in DIR and starts it, listening
#                            on a unix socket in DIR only (no TCP)
#   pg-server.sh stop DIR    stops it and removes DIR
# Connect with: host=DIR user=orvane dbname=orvane
# Exits 0 without a server when the PostgreSQL programs are missing (the
# tests then skip and say why).
set -euo pipefail
bin=${ORVANE_PG_BIN:-/usr/lib/postgresql/15/bin}
cmd=$1
dir=$2
# PostgreSQL refuses to run as root: under root the server runs as an
# unprivileged account, which owns the folder.
as=()
if [ "$(id -u)" = 0 ]; then
  user=postgres
  id "$user" >/dev/null 2>&1 || user=nobody
  as=(runuser -u "$user" --)
fi
case "$cmd" in
start)
  if [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "PostgreSQL programs not found in $bin" >&2
    exit 0
  fi
  if [ -S "$dir/.s.PGSQL.5432" ] && "${as[@]}" "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
    exit 0
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  [ ${#as[@]} -eq 0 ] || chown "$user" "$dir"
  "${as[@]}" "$bin/initdb" -D "$dir/data" -A trust -U orvane -E UTF8 --no-sync >"$dir/initdb.log" 2>&1
  # The tests' data is thrown away with the folder: no need to wait for disks.
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=120" \
    start >/dev/null
  "${as[@]}" "$bin/createdb" -h "$dir" -U orvane orvane
  ;;
stop)
  if [ -d "$dir/data" ]; then
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
pause)
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  ;;
resume)
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=120" \
    start >/dev/null
  ;;
*)
  echo "usage: $0 start|stop|pause|resume DIR" >&2
  exit 2
  ;;
esac
