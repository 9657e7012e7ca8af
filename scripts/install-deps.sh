#!/usr/bin/env bash
# Installs the Debian packages that one purpose needs (idempotent):
#   run       build the host and the module, and run them
#   test      the above, and the test suite (GoogleTest, a PostgreSQL server, PDF and zip readers)
#   sanitize  the above, the sanitizer build with the fuzzers (clang), and the format check
# Without a purpose: everything. `--list PURPOSE` prints the packages instead of installing them.
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev
  libsqlite3-dev unixodbc unixodbc-dev odbcinst libpq-dev
  libsimpleini-dev libsodium-dev nlohmann-json3-dev libpugixml-dev libxlsxwriter-dev libicu-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-noto-cjk fontconfig qt6-translations-l10n
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql
  poppler-utils unzip
)
sanitize_packages=(
  clang-14 libclang-rt-14-dev llvm-14
  libminizip-dev   # the fuzzers read back the spreadsheets the host writes
  clang-format-14  # scripts/check-format.sh
)

list=false
if [ "${1:-}" = "--list" ]; then
  list=true
  shift
fi
case "${1:-sanitize}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  sanitize) packages=("${run_packages[@]}" "${test_packages[@]}" "${sanitize_packages[@]}") ;;
  *) echo "usage: install-deps.sh [--list] [run|test|sanitize]" >&2; exit 2 ;;
esac

if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
