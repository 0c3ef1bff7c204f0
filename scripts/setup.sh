#!/usr/bin/env bash
# Installs everything the project needs on a Debian 12 machine. Safe to run again: it does nothing
# (and prints nothing) when every package is already present.
set -euo pipefail

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format clang-14 libclang-rt-14-dev
  libprotobuf-dev protobuf-compiler libpcre2-dev
  libssl-dev libargon2-dev nlohmann-json3-dev libqrencode-dev libpng-dev
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qcoro-qt6-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  zbar-tools nodejs npm
)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

# Node and npm may come from outside Debian's packages on a developer machine; accept any working pair.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  filtered=()
  for pkg in "${missing[@]}"; do
    [[ "$pkg" == nodejs || "$pkg" == npm ]] || filtered+=("$pkg")
  done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
while IFS= read -r lock; do
  dir="$(dirname "$lock")"
  # Reinstall only when the lock file changed since the last install.
  stamp="$dir/node_modules/.package-lock.json"
  if [[ ! -f "$stamp" || "$lock" -nt "$stamp" ]]; then
    (cd "$dir" && npm ci --silent --no-audit --no-fund >/dev/null)
  fi
done < <(find "$ROOT" -name package-lock.json -not -path '*/node_modules/*' -not -path "$ROOT/build*/*")
