#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
cd "$ROOT"
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default "$@"
