#!/usr/bin/env bash
# Compressed archives against the tools a user would pick instead, side by side
# on one corpus: `sorvane-cli backup --compress 3` against per-file deflate
# (`zip -6 -r`, `zip -9 -r`) and the one-stream reference `tar cf - | gzip -6`;
# restore of that archive against `unzip`, `gzip -d` (decompression alone, to
# /dev/null) and `tar xzf` (decompression that also writes the files). Every
# archive is synced to disk before its clock stops (sorvane-cli fsyncs its
# own). Compression uses a second core where there is one. Each tool runs
# ROUNDS times, alternating; medians of wall and CPU time are printed with
# throughputs (corpus MB/s) and ratios (sorvane-cli / other; above 1 means
# sorvane-cli is slower, or its archive larger).
#
#   bench/compress.sh [FILES]    FILES: corpus size in files from /usr/include (default 2000)
set -euo pipefail
files=${1:-2000}
rounds=${ROUNDS:-3}
source "$(dirname "$0")/lib.sh"
bench_setup "$files"
echo "corpus: $count files, $((bytes / 1024)) KiB from /usr/include; $rounds rounds, median"

sorvane_pack() {
    rm -rf "$work/dest" && mkdir -p "$work/dest"
    timed "$cli" backup --source "$corpus" --dest "$work/dest" --compress 3 --keep-days -1
}
zip_pack() {  # zip_pack LEVEL
    rm -f "$work/out$1.zip"
    timed bash -c "cd '$work' && zip -q -$1 -r out$1.zip include && sync out$1.zip"
}
gzip_pack() {
    rm -f "$work/out.tar.gz"
    timed bash -c "tar cf - -C '$work' include | gzip -6 >'$work/out.tar.gz' && sync '$work/out.tar.gz'"
}
sorvane_unpack() {
    rm -rf "$work/restore-s"
    timed "$cli" restore "$(ls "$work"/dest/include/*.bck)" "$work/restore-s"
}
unzip_unpack() {
    rm -rf "$work/restore-z"
    timed unzip -q "$work/out6.zip" -d "$work/restore-z"
}
gunzip_unpack() {
    timed bash -c "gzip -d -c '$work/out.tar.gz' >/dev/null"
}
untar_unpack() {  # gzip -d that also writes the files, like a restore
    rm -rf "$work/restore-t" && mkdir -p "$work/restore-t"
    timed tar xzf "$work/out.tar.gz" -C "$work/restore-t"
}

declare -A results
for ((i = 0; i < rounds; i++)); do
    for step in sorvane_pack "zip_pack 6" "zip_pack 9" gzip_pack sorvane_unpack unzip_unpack gunzip_unpack \
        untar_unpack; do
        results[$step]+="$($step);"
    done
done
diff -r "$corpus" "$work/restore-s" >/dev/null || { echo "restore differs from the corpus" >&2; exit 1; }

med() {  # med STEP COLUMN
    local list
    IFS=';' read -r -a list <<<"${results[$1]}"
    median "$2" "${list[@]}"
}
size_of() { stat -c %s "$1"; }
archive=$(ls "$work"/dest/include/*.bck)
ours=$(size_of "$archive")

echo
echo "size                          bytes     % of corpus   sorvane / this"
for pair in "sorvane -c3:$archive" "zip -6:$work/out6.zip" "zip -9:$work/out9.zip" "tar|gzip -6:$work/out.tar.gz"; do
    name=${pair%%:*} file=${pair#*:}
    awk -v n="$name" -v s="$(size_of "$file")" -v b="$bytes" -v o="$ours" \
        'BEGIN { printf "%-22s %12d     %6.2f%%        %.3f\n", n, s, s * 100 / b, o / s }'
done

echo
echo "time (median ms)             wall     cpu    MB/s(wall)   sorvane / this (wall, cpu)"
row() {  # row LABEL STEP REFERENCE-STEP
    awk -v n="$1" -v w="$(med "$2" 1)" -v c="$(med "$2" 2)" -v rw="$(med "$3" 1)" -v rc="$(med "$3" 2)" -v b="$bytes" \
        'BEGIN { printf "%-24s %8d %7d %10.1f        %.2f, %.2f\n", n, w, c, (w > 0 ? b / 1048576 / (w / 1000) : 0),
                 (w > 0 ? rw / w : 0), (c > 0 ? rc / c : 0) }'
}
row "pack sorvane -c3" sorvane_pack sorvane_pack
row "pack zip -6" "zip_pack 6" sorvane_pack
row "pack zip -9" "zip_pack 9" sorvane_pack
row "pack tar|gzip -6" gzip_pack sorvane_pack
row "unpack sorvane restore" sorvane_unpack sorvane_unpack
row "unpack unzip" unzip_unpack sorvane_unpack
row "unpack gzip -d" gunzip_unpack sorvane_unpack
row "unpack tar xzf" untar_unpack sorvane_unpack
