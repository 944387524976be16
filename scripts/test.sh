#!/usr/bin/env bash
# Installs what is missing, checks that every include goes down the floors and
# that the C++ files follow .clang-format, builds with AddressSanitizer, UBSan
# and -Werror, runs every test headless, the threaded ones again under
# ThreadSanitizer, then builds and checks the Debian package.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Before the build, which takes minutes.
"$root/scripts/check-floors.sh"
"$root/scripts/check-format.sh"
build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DSORVANE_SANITIZE=ON -DSORVANE_WERROR=ON
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -j"$(nproc)")
# The threaded parts again under ThreadSanitizer.
"$root/scripts/threads.sh"
# The package is built in a tree of its own: the test tree's binaries carry
# the sanitisers.
"$root/scripts/package.sh"
