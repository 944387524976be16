#!/usr/bin/env bash
# Installs what is missing, builds an optimised tree and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target sorvane sorvane-cli
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "start.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset). Start it from a desktop session," >&2
  echo "or use the command line: $build/src/cli/sorvane-cli" >&2
  exit 1
fi
exec "$build/src/app/sorvane" "$@"
