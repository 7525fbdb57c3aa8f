#!/usr/bin/env bash
# Runs quorvel_pg_bench against a PostgreSQL cluster of its own that persists
# between runs, so the tables of ten million rows are generated once.
#
#   bench/pg-bench.sh [quorvel_pg_bench options]     e.g. --sizes 1000,1000000 --cases open,last
#
# The cluster lives in $QUORVEL_BENCH_PG (default <checkout>/build/bench-pg): it is
# created on the first run, started on 127.0.0.1 for the run and stopped after
# it; `bench/pg-bench.sh --drop` deletes it. Server settings are PostgreSQL's
# defaults (fsync on), unlike the test cluster of scripts/pg.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
state="${QUORVEL_BENCH_PG:-$root/build/bench-pg}"
data="$state/data"

log() { echo "pg-bench.sh: $*" >&2; }
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}
bin=
for dir in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
  [[ -x $dir/initdb ]] && { bin="$dir"; break; }
done
[[ -n $bin ]] || { log "no PostgreSQL server binaries (install the postgresql package)"; exit 1; }

if [[ ${1:-} == --drop ]]; then
  [[ -d $data ]] && as_owner "$bin/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$state"
  log "dropped $state"
  exit 0
fi

mkdir -p "$state"
if [[ ! -f $data/PG_VERSION ]]; then
  rm -rf "$data"
  mkdir -p "$data"
  chmod 700 "$data"
  [[ $(id -u) -eq 0 ]] && chown postgres: "$data"
  as_owner test -w "$data" || { log "the server's account cannot write $data; set QUORVEL_BENCH_PG"; exit 1; }
  log "initdb in $data"
  as_owner "$bin/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$state/initdb.log" 2>&1 ||
    { cat "$state/initdb.log" >&2; exit 1; }
  printf 'host all all 127.0.0.1/32 trust\n' >"$data/pg_hba.conf"
fi
# The server's account owns the cluster, also after scripts/test handed build/
# to its test account.
[[ $(id -u) -eq 0 ]] && chown -R postgres: "$data"

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port="${QUORVEL_BENCH_PG_PORT:-56432}"
tries=0
until ! port_in_use "$port" &&
  as_owner "$bin/pg_ctl" -D "$data" -l "$data/server.log" -w -t 120 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=''" start >/dev/null; do
  tries=$((tries + 1))
  ((tries < 20)) || { log "cannot start the server; see $data/server.log"; exit 1; }
  port=$((port + 1))
done
trap 'as_owner "$bin/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 || true' EXIT
log "benchmark cluster on 127.0.0.1:$port"

bench="$root/build/bench/quorvel_pg_bench"
[[ -x $bench ]] || cmake --build "$root/build" --target quorvel_pg_bench >&2
"$bench" --host 127.0.0.1 --port "$port" --user postgres "$@"
