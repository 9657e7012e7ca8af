#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get, runs the installed programs as a user
# would (under a HOME of its own, offscreen: a picture of the demo window, a document printed
# from the installed templates, both programs' --help), then removes the package again.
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
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" MHOSP_PASSWORD=demo1001
  QT_QPA_PLATFORM=offscreen /usr/bin/mhosp-host --demo --db "$home/demo.db" --user 1001 --screenshot "$home/shell.png" --page 2
  # A document from the installed templates.
  /usr/bin/mhosp-host --db "$home/demo.db" --user 1001 --report settlement --row 1 --pdf "$home/settlement.pdf"
)
[ -s "$home/shell.png" ] || { echo "package-check: the installed host wrote no picture" >&2; exit 1; }
[ -s "$home/settlement.pdf" ] || { echo "package-check: the installed host printed no document" >&2; exit 1; }
/usr/bin/mhosp-sql --help | grep -- --upgrade >/dev/null
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/mhosp-host --help | grep -- --screenshot >/dev/null
cp "$home/shell.png" build-package/installed-shell.png
echo "package-check: $deb installs, shows the demo window, prints from its templates and is removed"
