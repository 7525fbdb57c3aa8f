#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster on loopback for the test run.
#
#   eval "$(scripts/pg.sh start)"   initdb into a fresh folder under /tmp (as the
#                                   `postgres` OS user when run as root), start the
#                                   server on 127.0.0.1 only, and print the variables
#                                   below as `export` lines on stdout (progress goes
#                                   to stderr). Also written to $STATE/pg.env.
#   scripts/pg.sh stop              stop the server and delete its folder. Safe to
#                                   call when nothing runs (use it in a trap).
#   scripts/pg.sh status            exit 0 while the cluster of this checkout runs.
#   scripts/pg.sh halt              stop the server but keep its folder and port, and
#   scripts/pg.sh resume            start it again there: a server that goes away and
#                                   comes back, for the tests of lost connections.
#   scripts/pg.sh postmaster-pid    the server's main process id.
#
# Variables the tests read:
#   QUORVEL_TEST_PG_HOST            127.0.0.1
#   QUORVEL_TEST_PG_PORT            the port found free (55432 or the next free one)
#                                   TCP only, no Unix socket; user `postgres` is
#                                   trusted from 127.0.0.1, so the tests may run as
#                                   any OS user.
#   QUORVEL_TEST_PG_LOGIN_USER      a role the server asks a password of
#   QUORVEL_TEST_PG_LOGIN_PASSWORD  (scram-sha-256), for the login tests
#
# Settings: QUORVEL_PG_PORT (first port tried, default 55432), QUORVEL_PG_STATE
# (state folder, default <checkout>/build/pg).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
state="${QUORVEL_PG_STATE:-$here/build/pg}"
login_user=quorvel_login
login_password=quorvel-login-secret

log() { echo "pg.sh: $*" >&2; }

bindir() {
  local dir
  for dir in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    [[ -x $dir/initdb ]] && { echo "$dir"; return; }
  done
  log "no PostgreSQL server binaries (install the postgresql package)"
  exit 1
}

# Runs a command as the cluster's owner: initdb refuses root.
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

print_env() {
  cat "$state/pg.env"
}

running() {
  [[ -f $state/datadir ]] || return 1
  local data
  data="$(cat "$state/datadir")"
  [[ -d $data ]] && as_owner "$(bindir)/pg_ctl" -D "$data" status >/dev/null 2>&1
}

start() {
  if running; then
    log "already running ($(cat "$state/datadir"))"
    print_env
    return
  fi
  stop_quietly
  local bin data port
  bin="$(bindir)"
  mkdir -p "$state"
  data="$(mktemp -d /tmp/quorvel-pg.XXXXXX)"
  echo "$data" >"$state/datadir"
  if [[ $(id -u) -eq 0 ]]; then
    chown postgres: "$data"
  fi
  chmod 700 "$data"

  log "initdb in $data"
  as_owner "$bin/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 -N >"$state/initdb.log" 2>&1 ||
    { cat "$state/initdb.log" >&2; exit 1; }
  cat >"$data/pg_hba.conf" <<HBA
# TCP on loopback only. The login role must give its password; everyone else is trusted.
host all $login_user 127.0.0.1/32 scram-sha-256
host all all         127.0.0.1/32 trust
HBA
  [[ $(id -u) -eq 0 ]] && chown postgres: "$data/pg_hba.conf"

  port="${QUORVEL_PG_PORT:-55432}"
  local tries=0
  while :; do
    if ! port_in_use "$port" &&
      as_owner "$bin/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='' -c fsync=off -c max_connections=100" \
        start >/dev/null 2>&1; then
      break
    fi
    tries=$((tries + 1))
    if ((tries >= 20)); then
      log "cannot start the server; its log:"
      cat "$data/server.log" >&2 || true
      exit 1
    fi
    port=$((port + 1))
  done

  PGCONNECT_TIMEOUT=10 "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres -q -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE $login_user LOGIN PASSWORD '$login_password'" >/dev/null

  cat >"$state/pg.env" <<ENV
export QUORVEL_TEST_PG_HOST=127.0.0.1
export QUORVEL_TEST_PG_PORT=$port
export QUORVEL_TEST_PG_LOGIN_USER=$login_user
export QUORVEL_TEST_PG_LOGIN_PASSWORD=$login_password
ENV
  log "PostgreSQL listens on 127.0.0.1:$port"
  print_env
}

stop_quietly() {
  [[ -f $state/datadir ]] || return 0
  local data
  data="$(cat "$state/datadir")"
  if [[ -d $data ]]; then
    as_owner "$(bindir)/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$data"
  fi
  rm -f "$state/datadir" "$state/pg.env"
}

halt() {
  [[ -f $state/datadir ]] || { log "no cluster"; exit 1; }
  as_owner "$(bindir)/pg_ctl" -D "$(cat "$state/datadir")" -m immediate -w stop >/dev/null
}

resume() {
  [[ -f $state/datadir && -f $state/pg.env ]] || { log "no cluster"; exit 1; }
  local data port
  data="$(cat "$state/datadir")"
  port="$(sed -n 's/^export QUORVEL_TEST_PG_PORT=//p' "$state/pg.env")"
  as_owner "$(bindir)/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='' -c fsync=off -c max_connections=100" \
    start >/dev/null
}

case "${1:-}" in
  start) start ;;
  stop) stop_quietly; log "stopped" ;;
  status) running ;;
  halt) halt ;;
  resume) resume ;;
  postmaster-pid) head -1 "$(cat "$state/datadir")/postmaster.pid" ;;
  *) echo "usage: $0 start|stop|status|halt|resume|postmaster-pid" >&2; exit 2 ;;
esac
