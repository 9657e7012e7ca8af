#!/usr/bin/env bash
# Runs installed programs as their users would, from a folder and HOME of its own, offscreen:
#   bash scripts/installed-host-check.sh BINDIR [PICTURES]
# (BINDIR holds mhosp-host and mhosp-sql; the pictures of the two modules are kept in PICTURES)
# - on the demo data, the clerk 1001 opens the billing module and the reviewer 2001 the review
#   module (a picture of each), and a settlement sheet prints with its patient;
# - from an empty file, the README's "Setting up a scheme without demo data", command by command
#   as written there, down to the settlement sheet of its stay, printed and not blank.
# Used by scripts/package-check.sh on the Debian package and by the suite on `cmake --install`.
set -euo pipefail
bin=$(cd "$1" && pwd)
pictures=${2:+$(cd "$2" && pwd)}
readme="$(cd "$(dirname "$0")/.." && pwd)/README.md"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_DATA_HOME="$work/.local/share" QT_QPA_PLATFORM=offscreen

fail() { echo "installed-host-check: $*" >&2; exit 1; }

# The text of a PDF, which must show the extended regular expression `expected`.
expect_printed() {
  local pdf=$1 expected=$2
  [ -s "$pdf" ] || fail "no document was written to $pdf"
  pdftotext -layout "$pdf" - | grep -qE -- "$expected" || fail "$pdf does not show /$expected/"
}

# Each user opens their own module, by the caption of its function.
open_function() {
  local user=$1 function=$2 picture=$3
  MHOSP_PASSWORD="demo$user" "$bin/mhosp-host" --db demo.db --user "$user" --function "$function" \
    --screenshot "$picture" --page 1 || fail "$user could not open $function"
  [ -s "$picture" ] || fail "$user: no picture of $function"
}

"$bin/mhosp-sql" demo.db --demo >/dev/null
open_function 1001 参合住院报销制单 billing.png
open_function 2001 参合住院报销审核 review.png
[ -z "$pictures" ] || cp billing.png review.png "$pictures/"
MHOSP_PASSWORD=demo1001 "$bin/mhosp-host" --db demo.db --user 1001 --report settlement --row 1 --pdf settlement.pdf
expect_printed settlement.pdf '320[12]0[1-4][0-9]{6}'   # the member's card number, from the settlement row

# The README's commands of a new scheme: the sh blocks of its section, `build/bin/` standing for
# the installed programs, each password given on standard input.
sed -n '/^## Setting up a scheme without demo data/,/^The same on a server/p' "$readme" |
  awk '/^ *```sh/ {inside=1; next} /^ *```/ {inside=0; next} inside' |
  sed -e 's/^ *//' -e "s|build/bin/|$bin/|g" >readme-commands.sh
[ -s readme-commands.sh ] || fail "the README has no commands for a new scheme"
grep -q -- '--report settlement' readme-commands.sh || fail "the README prints no settlement sheet"
while IFS= read -r command; do
  bash -c "$command" <<<"scheme-pass-1" >/dev/null || fail "the README's command failed: $command"
done < <(grep -v '^#' readme-commands.sh | grep -v '^$')
expect_printed 结算单.pdf 张三
expect_printed 结算单.pdf "1,508\.75"   # its compensation, from the settlement row
echo "installed-host-check: both modules open, and the demo's and the README's settlement sheets print"
