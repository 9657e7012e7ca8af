#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the host need (idempotent).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev unixodbc unixodbc-dev odbcinst
  postgresql libpq-dev
  libsimpleini-dev libsodium-dev nlohmann-json3-dev libpugixml-dev libxlsxwriter-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-noto-cjk fontconfig poppler-utils unzip qt6-translations-l10n
  clang-14 libclang-rt-14-dev llvm-14
)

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
