#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the desktop application.
#
#   bash scripts/app.sh                       the app, with the relay address of its settings
#   bash scripts/app.sh --local-phone [--yes] the local trial: a relay double on loopback, a simulated phone
#                                             in this terminal and a home of the trial's own under build/
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
  sed -n '2,6p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}

local_phone=0
yes=()
for arg in "$@"; do
  case "$arg" in
    --local-phone) local_phone=1 ;;
    --yes) yes=(--yes) ;;
    -h | --help) usage; exit 0 ;;
    *) echo "app.sh: unknown option $arg" >&2; usage >&2; exit 2 ;;
  esac
done
if ((${#yes[@]})) && ((!local_phone)); then
  echo "app.sh: --yes belongs to --local-phone" >&2
  exit 2
fi

bash "$ROOT/scripts/setup.sh"
cd "$ROOT"
cmake --preset default >/dev/null
cmake --build --preset default

APP="$ROOT/build/app/tavri"
if [[ ! -x "$APP" ]]; then
  echo "Build finished. The desktop application is not written yet, so there is nothing to start."
  exit 0
fi
# The web engine's sandbox cannot run as root.
if [[ $(id -u) -eq 0 ]]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

if ((local_phone)); then
  exec node "$ROOT/tests/e2e/local-phone.mjs" "${yes[@]}"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "There is no display to show the window on. 'bash scripts/app.sh --local-phone' runs the app offscreen" >&2
  echo "with a simulated phone and saves a picture of each screen." >&2
  exit 1
fi
exec "$APP"
