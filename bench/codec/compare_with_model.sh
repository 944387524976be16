#!/bin/sh
# Packs each given file with the C++ codec and with the independent Python
# model next to the golden streams, and reports whether the two streams are
# identical. The model is slow (about 10 KB/s): use files of a few dozen KB.
#   compare_with_model.sh BENCH_BINARY FILE...
set -eu
bench=$1
shift
model=$(dirname "$0")/../../tests/data/lzsh/make_golden.py
status=0
for file in "$@"; do
    ours=$("$bench" --pack "$file" --depth 256 | sha256sum | cut -d' ' -f1)
    theirs=$(python3 "$model" --check "$file" | cut -d' ' -f1)
    if [ "$ours" = "$theirs" ]; then
        echo "same      $file"
    else
        echo "DIFFERENT $file"
        status=1
    fi
done
exit $status
