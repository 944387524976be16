#!/usr/bin/env bash
# Checks that every C++ file is laid out as the repository's .clang-format
# wants (clang-format 14, Debian 12's); lists the files that differ and fails
# when there is one. `clang-format -i FILE` lays a file out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || "$root/scripts/install-deps.sh"

# One clang-format for all files; its messages name each place that differs.
status=0
output=$(find src tests bench fuzz packaging -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
  -print0 | sort -z | xargs -0 clang-format --dry-run -Werror 2>&1) || status=$?
differ=$(sed -nE 's/^(.+):[0-9]+:[0-9]+: (error|warning): code should be clang-formatted.*/\1/p' <<<"$output" | sort -u)

if [[ -n $differ ]]; then
  echo "$differ"
  echo "check-format: $(wc -l <<<"$differ") file(s) differ from .clang-format" >&2
  exit 1
fi
if ((status)); then
  # Not a layout difference: a file or the configuration it could not read.
  echo "$output" >&2
  echo "check-format: clang-format failed (status $status)" >&2
  exit 1
fi
echo "check-format: every C++ file follows .clang-format"
