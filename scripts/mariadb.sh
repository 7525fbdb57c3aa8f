#!/usr/bin/env bash
# A throw-away MariaDB server on loopback for the test run.
#
#   eval "$(scripts/mariadb.sh start)"  install a fresh data folder under /tmp (as the
#                                       unprivileged account `quorvel` when run as root:
#                                       mariadbd refuses root), start the server on
#                                       127.0.0.1 only, and print the variables below as
#                                       `export` lines on stdout (progress goes to
#                                       stderr). Also written to $STATE/mariadb.env.
#   scripts/mariadb.sh stop             stop the server and delete its folder. Safe to
#                                       call when nothing runs (use it in a trap).
#   scripts/mariadb.sh status           exit 0 while the server of this checkout runs.
#   scripts/mariadb.sh halt             stop the server but keep its folder and port, and
#   scripts/mariadb.sh resume           start it again there: a server that goes away and
#                                       comes back, for the tests of lost connections.
#   scripts/mariadb.sh server-pid       the server's process id.
#
# Variables the tests read:
#   QUORVEL_TEST_MARIADB_HOST            127.0.0.1
#   QUORVEL_TEST_MARIADB_PORT            the port found free (53306 or the next free one);
#                                        TCP only. User `root` has no password from
#                                        127.0.0.1, so the tests may run as any OS user.
#   QUORVEL_TEST_MARIADB_LOGIN_USER      a user the server asks a password of,
#   QUORVEL_TEST_MARIADB_LOGIN_PASSWORD  for the login tests
#
# Settings: QUORVEL_MARIADB_PORT (first port tried, default 53306),
# QUORVEL_MARIADB_STATE (state folder, default <checkout>/build/mariadb).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
state="${QUORVEL_MARIADB_STATE:-$here/build/mariadb}"
login_user=quorvel_login
login_password=quorvel-login-secret
owner=quorvel

log() { echo "mariadb.sh: $*" >&2; }

need() {
  command -v mariadbd >/dev/null 2>&1 || [[ -x /usr/sbin/mariadbd ]] ||
    { log "no MariaDB server (install the mariadb-server-core package)"; exit 1; }
  command -v mariadb-install-db >/dev/null 2>&1 ||
    { log "no mariadb-install-db (install the mariadb-server-core package)"; exit 1; }
}

server_binary() {
  command -v mariadbd 2>/dev/null || echo /usr/sbin/mariadbd
}

# Runs a command as the server's owner: mariadbd refuses root.
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

running() {
  [[ -f $state/datadir ]] || return 1
  local data
  data="$(cat "$state/datadir")"
  [[ -f $data/server.pid ]] && kill -0 "$(cat "$data/server.pid")" 2>/dev/null
}

# Starts mariadbd on `port` in the background; waits until it answers.
launch() {
  local data="$1" port="$2"
  as_owner "$(server_binary)" --no-defaults --datadir="$data/db" --bind-address=127.0.0.1 --port="$port" \
    --socket="$data/mysqld.sock" --pid-file="$data/server.pid" --log-error="$data/server.log" \
    --skip-name-resolve --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=0 \
    --innodb-log-file-size=16M --max-connections=200 \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci >/dev/null 2>&1 &
  local pid=$! tries=0
  while ! mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u root -e 'SELECT 1' >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || return 1
    tries=$((tries + 1))
    ((tries < 300)) || return 1
    sleep 0.2
  done
}

start() {
  need
  if running; then
    log "already running ($(cat "$state/datadir"))"
    cat "$state/mariadb.env"
    return
  fi
  stop_quietly
  if [[ $(id -u) -eq 0 ]]; then
    id "$owner" >/dev/null 2>&1 || useradd --system --create-home --home-dir /var/lib/quorvel-test \
      --shell /usr/sbin/nologin "$owner"
  fi
  local data port
  mkdir -p "$state"
  data="$(mktemp -d /tmp/quorvel-mariadb.XXXXXX)"
  echo "$data" >"$state/datadir"
  [[ $(id -u) -eq 0 ]] && chown "$owner": "$data"
  chmod 700 "$data"

  log "mariadb-install-db in $data"
  as_owner mariadb-install-db --no-defaults --auth-root-authentication-method=normal --skip-test-db \
    --datadir="$data/db" >"$state/install.log" 2>&1 ||
    { cat "$state/install.log" >&2; exit 1; }

  port="${QUORVEL_MARIADB_PORT:-53306}"
  local tries=0
  while :; do
    if ! port_in_use "$port" && launch "$data" "$port"; then
      break
    fi
    [[ -f $data/server.pid ]] && kill "$(cat "$data/server.pid")" 2>/dev/null || true
    tries=$((tries + 1))
    if ((tries >= 20)); then
      log "cannot start the server; its log:"
      cat "$data/server.log" >&2 || true
      exit 1
    fi
    port=$((port + 1))
  done

  # root may log in from loopback without a password (as mariadb-install-db
  # made it for the socket); the login user has to give one.
  mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u root <<SQL
CREATE USER IF NOT EXISTS 'root'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;
CREATE USER '$login_user'@'%' IDENTIFIED BY '$login_password';
GRANT SELECT ON *.* TO '$login_user'@'%';
SQL

  cat >"$state/mariadb.env" <<ENV
export QUORVEL_TEST_MARIADB_HOST=127.0.0.1
export QUORVEL_TEST_MARIADB_PORT=$port
export QUORVEL_TEST_MARIADB_LOGIN_USER=$login_user
export QUORVEL_TEST_MARIADB_LOGIN_PASSWORD=$login_password
ENV
  log "MariaDB listens on 127.0.0.1:$port"
  cat "$state/mariadb.env"
}

# Waits until the server process of `data` has gone.
wait_gone() {
  local pid="$1" tries=0
  while kill -0 "$pid" 2>/dev/null && ((tries < 300)); do
    sleep 0.1
    tries=$((tries + 1))
  done
}

stop_quietly() {
  [[ -f $state/datadir ]] || return 0
  local data pid
  data="$(cat "$state/datadir")"
  if [[ -f $data/server.pid ]]; then
    pid="$(cat "$data/server.pid")"
    kill -CONT "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    wait_gone "$pid"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  [[ -d $data ]] && rm -rf "$data"
  rm -f "$state/datadir" "$state/mariadb.env"
}

halt() {
  [[ -f $state/datadir ]] || { log "no server"; exit 1; }
  local data pid
  data="$(cat "$state/datadir")"
  pid="$(cat "$data/server.pid")"
  kill -KILL "$pid"
  wait_gone "$pid"
  rm -f "$data/server.pid"
}

resume() {
  [[ -f $state/datadir && -f $state/mariadb.env ]] || { log "no server"; exit 1; }
  local data port
  data="$(cat "$state/datadir")"
  port="$(sed -n 's/^export QUORVEL_TEST_MARIADB_PORT=//p' "$state/mariadb.env")"
  launch "$data" "$port" || { log "cannot start the server again"; exit 1; }
}

case "${1:-}" in
  start) start ;;
  stop) stop_quietly; log "stopped" ;;
  status) running ;;
  halt) halt ;;
  resume) resume ;;
  server-pid) cat "$(cat "$state/datadir")/server.pid" ;;
  *) echo "usage: $0 start|stop|status|halt|resume|server-pid" >&2; exit 2 ;;
esac
