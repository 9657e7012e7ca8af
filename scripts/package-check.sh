#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get, runs the installed programs as a user
# would (a picture of the demo window under a HOME of its own, offscreen; mhosp-sql --help),
# then removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

cmake --workflow --preset package
deb=$(ls build-package/mhosp_*.deb)
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "./$deb"
home=$(mktemp -d)
trap 'rm -rf "$home"; DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get purge -y -qq mhosp' EXIT
# Run from elsewhere, so nothing of the source or build folders can be found by accident.
(
  cd "$home"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" QT_QPA_PLATFORM=offscreen \
    MHOSP_PASSWORD=demo1001 /usr/bin/mhosp-host --demo --db "$home/demo.db" --user 1001 --screenshot "$home/shell.png" --page 2
)
[ -s "$home/shell.png" ] || { echo "package-check: the installed host wrote no picture" >&2; exit 1; }
/usr/bin/mhosp-sql --help | grep -- --upgrade >/dev/null
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/mhosp-host --help | grep -- --screenshot >/dev/null
echo "package-check: $deb installs, shows the demo window and removes cleanly"
