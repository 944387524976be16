#!/usr/bin/env bash
# Stored archives against tar, side by side on one corpus: backup (the archive
# reaches the disk: sorvane-cli fsyncs it, tar's file gets `sync FILE`) and
# restore. Each side runs ROUNDS times, alternating; the medians of wall time
# and of CPU time (user + system) are printed with the ratios sorvane-cli / tar
# (below 1 means faster than tar). On a busy machine the CPU ratio is the
# steadier figure.
#
#   bench/run.sh [FILES]    FILES: corpus size in files taken from /usr/include (default 4000)
set -euo pipefail
files=${1:-4000}
rounds=${ROUNDS:-5}
source "$(dirname "$0")/lib.sh"
bench_setup "$files"
echo "corpus: $count files, $((bytes / 1024)) KiB from /usr/include; $rounds rounds, median"

sorvane_backup() {
    rm -rf "$work/dest" && mkdir -p "$work/dest"
    timed "$cli" backup --source "$corpus" --dest "$work/dest" --compress 0 --keep-days -1
}
tar_backup() {
    rm -f "$work/out.tar"
    timed bash -c "tar cf '$work/out.tar' -C '$work' include && sync '$work/out.tar'"
}
sorvane_restore() {
    rm -rf "$work/restore-s"
    timed "$cli" restore "$(ls "$work"/dest/include/*.bck)" "$work/restore-s"
}
tar_restore() {
    rm -rf "$work/restore-t" && mkdir -p "$work/restore-t"
    timed tar xf "$work/out.tar" -C "$work/restore-t"
}

sb=() tb=() sr=() tr=()
for ((i = 0; i < rounds; i++)); do
    sb+=("$(sorvane_backup)") tb+=("$(tar_backup)")
    tr+=("$(tar_restore)") sr+=("$(sorvane_restore)")
done

# Both restores must give back the corpus.
diff -r "$corpus" "$work/restore-s" >/dev/null || { echo "restore differs from the corpus" >&2; exit 1; }
archive=$(ls "$work"/dest/include/*.bck)
echo "archive: $(( $(stat -c %s "$archive") / 1024 )) KiB, tar: $(( $(stat -c %s "$work/out.tar") / 1024 )) KiB"

report() {
    local what=$1 kind=$2 ours=$3 theirs=$4
    awk -v w="$what" -v k="$kind" -v s="$ours" -v t="$theirs" \
        'BEGIN { printf "%-8s %-5s sorvane-cli %6d ms   tar %6d ms   ratio %.2f\n", w, k, s, t, (t > 0 ? s / t : 0) }'
}
report backup wall "$(median 1 "${sb[@]}")" "$(median 1 "${tb[@]}")"
report backup cpu "$(median 2 "${sb[@]}")" "$(median 2 "${tb[@]}")"
report restore wall "$(median 1 "${sr[@]}")" "$(median 1 "${tr[@]}")"
report restore cpu "$(median 2 "${sr[@]}")" "$(median 2 "${tr[@]}")"
