#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the host and the module, creates the demo
# database when it is absent, and starts the host. Extra arguments go to mhosp-host.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target mhosp-host MHospTessel mhosp-sql

# The host's own default place for its database.
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/mhosp/mhosp-host"
db="$data_dir/mhosp.db"
mkdir -p "$data_dir"
demo=()
[ -f "$db" ] || demo=(--demo)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<EOT
No display found, so the host window cannot open here.
  - On a desktop, run this command from a terminal of the desktop session.
  - Without one, run it under a virtual display:  xvfb-run -a bash scripts/run-host.sh
    (Debian package xvfb), or take a picture of the window instead:
    QT_QPA_PLATFORM=offscreen build/bin/mhosp-host --db "$db" ${demo[*]} --user 1001 --screenshot shell.png --page 2
    with the password in MHOSP_PASSWORD (demo: MHOSP_PASSWORD=demo1001).
EOT
  exit 2
fi

exec build/bin/mhosp-host --db "$db" "${demo[@]}" "$@"
