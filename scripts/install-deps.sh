#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests, the screenshots, the
# layout check and the package checks need; does nothing when they are all
# present already.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config libxxhash-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev qt6-translations-l10n libgl-dev
  fonts-ipafont-gothic xdg-utils xvfb xauth imagemagick trayer xdotool x11-utils dbus-daemon
  tar gzip zip unzip
  help2man dpkg-dev file desktop-file-utils appstream lintian
  clang-format
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
