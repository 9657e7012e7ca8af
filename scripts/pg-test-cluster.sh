#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests: a temporary data folder, a free port on the
# loopback, password authentication, run as the postgres user when started by root.
#
#   pg-test-cluster.sh start STATE [MHOSP_SQL]   starts it; STATE/url holds the server's URL
#                                                (no password), STATE/pgpass libpq's password
#                                                file; with MHOSP_SQL the database
#                                                mhosp_template gets the scheme's schema and
#                                                the desks' role mhosp_template_desk (its
#                                                password in STATE/pgpass too)
#                                                (MHOSP_PG_MAX_CONNECTIONS: the server's
#                                                max_connections, 200 unless given;
#                                                MHOSP_PG_FSYNC: on for a benchmark, which
#                                                runs as the server is deployed, off unless
#                                                given)
#   pg-test-cluster.sh stop STATE                stops it and removes its data folder
#   pg-test-cluster.sh halt STATE                stops the server at once, keeping its data
#   pg-test-cluster.sh resume STATE              starts it again on its port
#   pg-test-cluster.sh restart STATE             stops it (fast: sessions ended, open
#                                                transactions rolled back) and starts it again
set -euo pipefail

command=${1:?start or stop}
state=${2:?state folder}

bindir() {
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -x "$dir/initdb" ] || { echo "PostgreSQL's server is not installed (run scripts/install-deps.sh test)" >&2; exit 1; }
  echo "$dir"
}

# Runs a server program as the owner of the data folder.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 30000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  echo "no free port found on 127.0.0.1" >&2
  exit 1
}

stop() {
  [ -f "$state/data-folder" ] || return 0
  local data
  data=$(cat "$state/data-folder")
  [ -d "$data/pgdata" ] && as_owner "$(bindir)/pg_ctl" -D "$data/pgdata" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$data"
  rm -f "$state/data-folder" "$state/url" "$state/pgpass"
}

start() {
  local bin data port password user
  bin=$(bindir)
  stop
  mkdir -p "$state"
  data=$(mktemp -d /tmp/mhosp-pg.XXXXXX)
  echo "$data" >"$state/data-folder"
  user=$(id -un)
  [ "$(id -u)" -eq 0 ] && { chown postgres: "$data"; user=postgres; }
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  (umask 077; echo "$password" >"$data/pwfile")
  [ "$(id -u)" -eq 0 ] && chown postgres: "$data/pwfile"
  as_owner "$bin/initdb" -D "$data/pgdata" -U "$user" --pwfile="$data/pwfile" -A scram-sha-256 -E UTF8 \
    --locale=C.UTF-8 >"$data/initdb.log" 2>&1 || { cat "$data/initdb.log" >&2; exit 1; }
  rm -f "$data/pwfile"
  echo "include_if_exists = 'mhosp-test.conf'" >>"$data/pgdata/postgresql.conf"
  for attempt in 1 2 3; do
    port=$(free_port)
    cat >"$data/pgdata/mhosp-test.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$data'
max_connections = ${MHOSP_PG_MAX_CONNECTIONS:-200}
fsync = ${MHOSP_PG_FSYNC:-off}
CONF
    if as_owner "$bin/pg_ctl" -D "$data/pgdata" -l "$data/server.log" -w -t 60 start >/dev/null; then
      break
    fi
    [ "$attempt" -eq 3 ] && { cat "$data/server.log" >&2; exit 1; }
  done
  desk_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  (umask 077; printf '%s\n' "127.0.0.1:$port:*:$user:$password" "127.0.0.1:$port:*:mhosp_template_desk:$desk_password" >"$state/pgpass")
  echo "postgresql://$user@127.0.0.1:$port/" >"$state/url"
  if [ -n "${3:-}" ]; then
    printf '%s\n' "$desk_password" | PGPASSFILE="$state/pgpass" "$3" "postgresql://$user@127.0.0.1:$port/mhosp_template" --init >/dev/null
  fi
}

data_of() { cat "$state/data-folder"; }

case "$command" in
  start) start "$@" ;;
  stop) stop ;;
  halt) as_owner "$(bindir)/pg_ctl" -D "$(data_of)/pgdata" -m immediate -w stop >/dev/null ;;
  resume) as_owner "$(bindir)/pg_ctl" -D "$(data_of)/pgdata" -l "$(data_of)/server.log" -w -t 60 start >/dev/null ;;
  restart) as_owner "$(bindir)/pg_ctl" -D "$(data_of)/pgdata" -l "$(data_of)/server.log" -m fast -w -t 60 restart >/dev/null ;;
  *) echo "usage: $0 start|stop|halt|resume|restart STATE [MHOSP_SQL]" >&2; exit 2 ;;
esac
