#!/usr/bin/env bash
# ThreadSanitizer run of the tests whose code works on several threads: files
# packed side by side (into volumes too), records expanded ahead of a restore, the two-core match
# search, the facts of a folder's files looked up ahead. A build of its own (the sanitisers cannot be mixed), without the
# window, and only the floors those tests live on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tsan"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_GUI=OFF \
  -DSORVANE_THREAD_SANITIZE=ON -DSORVANE_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target test_archive test_codec test_run
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$build/tests/test_codec" --gtest_brief=1 --gtest_filter='LZSHCompressor.SearchOnOneCoreOrTwo*'
# The table of earlier archives and core counts takes minutes here; the other
# packing tests drive the same threads through reuse, cancel and failures.
"$build/tests/test_archive" --gtest_brief=1 \
  --gtest_filter='Packing.*:Restore.DecodeAhead*:Restore.AReadFailure*:Threads/RestoreFault.*:FactsAhead.*:VolumesTest.*-Packing.EveryEarlier*'
# Unchanged files' records queued beside the files being packed.
"$build/tests/test_run" --gtest_brief=1 --gtest_filter='RepeatBackup.*'
