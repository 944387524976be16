#!/usr/bin/env bash
# Restore of a compressed archive against `tar xzf` of the same files, side by
# side on one corpus: `sorvane-cli restore` of a --compress 3 archive (it
# expands the next record on a second core while the current file is
# written) against tar with gzip -6 (gzip decompresses in a process of its
# own while tar writes). Both run on all cores and again on one core
# (`taskset -c 0`), where neither can overlap its two halves. Each side runs
# ROUNDS times, alternating; the medians of wall and CPU time (user + system)
# are printed with the ratios sorvane-cli / tar (below 1 means faster than
# tar), and the peak memory of one restore of each. On a busy machine the CPU
# ratio is the steadier figure.
#
#   bench/restore.sh [FILES]    FILES: corpus size in files from /usr/include (default 2000)
set -euo pipefail
files=${1:-2000}
rounds=${ROUNDS:-7}
source "$(dirname "$0")/lib.sh"
bench_setup "$files"
echo "corpus: $count files, $((bytes / 1024)) KiB from /usr/include; $rounds rounds, median; $(nproc) cores"

mkdir -p "$work/dest"
"$cli" backup --source "$corpus" --dest "$work/dest" --compress 3 --keep-days -1 >/dev/null
archive=$(ls "$work"/dest/include/*.bck)
tar cf - -C "$work" include | gzip -6 >"$work/out.tar.gz"
echo "archive: $(($(stat -c %s "$archive") / 1024)) KiB, tar.gz: $(($(stat -c %s "$work/out.tar.gz") / 1024)) KiB"

sorvane_restore() {  # sorvane_restore [PREFIX...]
    rm -rf "$work/restore-s"
    timed "$@" "$cli" restore "$archive" "$work/restore-s"
}
tar_restore() {
    rm -rf "$work/restore-t" && mkdir -p "$work/restore-t"
    timed "$@" tar xzf "$work/out.tar.gz" -C "$work/restore-t"
}

s2=() t2=() s1=() t1=()
for ((i = 0; i < rounds; i++)); do
    s2+=("$(sorvane_restore)") t2+=("$(tar_restore)")
    t1+=("$(tar_restore taskset -c 0)") s1+=("$(sorvane_restore taskset -c 0)")
done
diff -r "$corpus" "$work/restore-s" >/dev/null || { echo "restore differs from the corpus" >&2; exit 1; }
diff -r "$corpus" "$work/restore-t/include" >/dev/null || { echo "tar's restore differs from the corpus" >&2; exit 1; }

report() {
    local what=$1 kind=$2 ours=$3 theirs=$4
    awk -v w="$what" -v k="$kind" -v s="$ours" -v t="$theirs" \
        'BEGIN { printf "%-14s %-5s sorvane-cli %6d ms   tar xzf %6d ms   ratio %.2f\n", w, k, s, t, (t > 0 ? s / t : 0) }'
}
report "all cores" wall "$(median 1 "${s2[@]}")" "$(median 1 "${t2[@]}")"
report "all cores" cpu "$(median 2 "${s2[@]}")" "$(median 2 "${t2[@]}")"
report "one core" wall "$(median 1 "${s1[@]}")" "$(median 1 "${t1[@]}")"
report "one core" cpu "$(median 2 "${s1[@]}")" "$(median 2 "${t1[@]}")"

peak() {  # peak COMMAND...: the largest resident set of the command and its children, in KiB
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}
rm -rf "$work/restore-s" "$work/restore-t" && mkdir -p "$work/restore-t"
echo "peak memory    sorvane-cli $(peak "$cli" restore "$archive" "$work/restore-s") KiB" \
    "  tar xzf $(peak tar xzf "$work/out.tar.gz" -C "$work/restore-t") KiB"
