#!/usr/bin/env bash
# Installs what is missing, builds an optimised tree and starts the program.
# Without a display it says so before anything else; a current build is silent.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "start.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset). Start it from a desktop session," >&2
  echo "or use the command line: cmake --build $build --target sorvane-cli builds $build/src/cli/sorvane-cli" >&2
  exit 1
fi
"$root/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "start.sh: configuring $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_TESTS=OFF >/dev/null
fi
# Ninja's lines for a build with nothing to do are dropped; real work shows.
cmake --build "$build" -j"$(nproc)" --target sorvane sorvane-cli |
  sed -e '/^ninja: no work to do\.$/d' -e '/^\[0\/[0-9]*\] Re-checking globbed directories\.\.\.$/d'
exec "$build/src/app/sorvane" "$@"
