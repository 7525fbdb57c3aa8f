#!/usr/bin/env bash
# Runs quorvel_pg_bench --engine mariadb against a MariaDB server of its own
# whose data persists between runs, so the tables of ten million rows are
# generated once.
#
#   bench/mariadb-bench.sh [quorvel_pg_bench options]   e.g. --sizes 1000,1000000 --cases open,last
#
# The data folder lives in $QUORVEL_BENCH_MARIADB (default <checkout>/build/bench-mariadb):
# created on the first run, the server started on 127.0.0.1 for the run and
# stopped after it; `bench/mariadb-bench.sh --drop` deletes it. Server settings
# are MariaDB's defaults (durable commits) but for a 512 MB buffer pool, unlike
# the test server of scripts/mariadb.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
state="${QUORVEL_BENCH_MARIADB:-$root/build/bench-mariadb}"
data="$state/db"
owner=quorvel

log() { echo "mariadb-bench.sh: $*" >&2; }
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}
server="$(command -v mariadbd 2>/dev/null || echo /usr/sbin/mariadbd)"
[[ -x $server ]] || { log "no MariaDB server (install the mariadb-server-core package)"; exit 1; }

if [[ ${1:-} == --drop ]]; then
  rm -rf "$state"
  log "dropped $state"
  exit 0
fi

mkdir -p "$state"
if [[ $(id -u) -eq 0 ]]; then
  id "$owner" >/dev/null 2>&1 || useradd --system --create-home --home-dir /var/lib/quorvel-test \
    --shell /usr/sbin/nologin "$owner"
  chown "$owner": "$state"
fi
if [[ ! -d $data/mysql ]]; then
  rm -rf "$data"
  log "mariadb-install-db in $data"
  as_owner mariadb-install-db --no-defaults --auth-root-authentication-method=normal --skip-test-db \
    --datadir="$data" >"$state/install.log" 2>&1 || { cat "$state/install.log" >&2; exit 1; }
fi
[[ $(id -u) -eq 0 ]] && chown -R "$owner": "$state"

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port="${QUORVEL_BENCH_MARIADB_PORT:-56306}"
while port_in_use "$port"; do port=$((port + 1)); done
as_owner "$server" --no-defaults --datadir="$data" --bind-address=127.0.0.1 --port="$port" \
  --socket="$state/mysqld.sock" --pid-file="$state/server.pid" --log-error="$state/server.log" \
  --skip-name-resolve --innodb-buffer-pool-size=512M \
  --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci >/dev/null 2>&1 &
pid=$!
stop() {
  [[ -f $state/server.pid ]] && kill -TERM "$(cat "$state/server.pid")" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
trap stop EXIT
tries=0
until mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u root -e 'SELECT 1' >/dev/null 2>&1; do
  kill -0 "$pid" 2>/dev/null || { log "the server did not start; see $state/server.log"; exit 1; }
  tries=$((tries + 1))
  ((tries < 300)) || { log "the server does not answer; see $state/server.log"; exit 1; }
  sleep 0.2
done
mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u root \
  -e "CREATE USER IF NOT EXISTS 'root'@'127.0.0.1'; GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION"
log "benchmark server on 127.0.0.1:$port"

bench="$root/build/bench/quorvel_pg_bench"
[[ -x $bench ]] || cmake --build "$root/build" --target quorvel_pg_bench >&2
"$bench" --engine mariadb --host 127.0.0.1 --port "$port" --user root "$@"
