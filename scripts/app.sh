#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the desktop application.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
cd "$ROOT"
cmake --preset default >/dev/null
cmake --build --preset default
echo "Build finished. The desktop application is not written yet, so there is nothing to start."
