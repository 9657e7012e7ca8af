#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the host and the module, creates the demo
# database when it is absent, and starts the host. Extra arguments go to mhosp-host.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
# Only what runs: a first configuration (the preset "host") leaves the tests and benchmarks out
# (their packages come with scripts/run-tests.sh); a build folder configured already keeps its choice.
[ -f build/CMakeCache.txt ] || cmake --preset host >/dev/null
cmake --build --preset host   # the host brings what it loads: modules, fee library, templates

# The host's own default place for its database.
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/mhosp/mhosp-host"
db="$data_dir/mhosp.db"
mkdir -p "$data_dir"
demo=()
[ -f "$db" ] || demo=(--demo)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No window can open here; the demo database is made all the same (a picture of the window
  # is taken once for it and thrown away), so the command below works at once.
  if [ ${#demo[@]} -gt 0 ]; then
    shot="$(mktemp --suffix=.png)"
    MHOSP_PASSWORD=demo1001 build/bin/mhosp-host --db "$db" --demo --user 1001 --screenshot "$shot"
    rm -f "$shot"
  fi
  cat <<EOT
No display found, so the host window cannot open here. The demo database is ready:
  $db
Without a display, take a picture of the window (page N from 1 to 5, the tabs in order):
  MHOSP_PASSWORD=demo1001 build/bin/mhosp-host --db "$db" --user 1001 --screenshot shell.png --page 2
On a desktop, run this script from a terminal of the desktop session; elsewhere under a virtual
display:  xvfb-run -a bash scripts/run-host.sh  (Debian package xvfb).
EOT
  exit 0
fi

exec build/bin/mhosp-host --db "$db" "${demo[@]}" "$@"
