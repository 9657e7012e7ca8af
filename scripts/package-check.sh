#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get, runs the installed programs as their users
# would (scripts/installed-host-check.sh: the clerk's and the reviewer's modules, a settlement
# sheet of the demo and one of the README's new scheme; both programs' --help), then removes the
# package again.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

cmake --workflow --preset package
deb=$(ls build-package/mhosp_*.deb)
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "./$deb"
trap 'DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get purge -y -qq mhosp' EXIT
# The listing is read whole: grep -q would stop reading early and pipefail would count it a failure.
contents=$(dpkg-deb -c "$deb")
grep -q '/usr/lib/mhosp/libMHospReview.so$' <<<"$contents" || { echo "package-check: $deb has no review module" >&2; exit 1; }
bash scripts/installed-host-check.sh /usr/bin build-package
/usr/bin/mhosp-sql --help | grep -- --upgrade >/dev/null
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/mhosp-host --help | grep -- --screenshot >/dev/null
echo "package-check: $deb installs, opens both modules, prints from its templates and is removed"
