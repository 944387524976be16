#!/usr/bin/env bash
# What the checksum trailer costs, side by side in one run, as ratios: this
# build against sorvane-cli built from commit BASE (default 4c10838, the last
# one whose archives end at the end byte) in build-bench-BASE beside this tree.
#
#  backup 3   a first backup, --compress 3, into a fresh destination
#  backup 0   the same, stored (--compress 0)
#  repeat 3   a second backup of the unchanged tree beside the first one each
#             build made itself: this build proves each record by the
#             trailer's hashes, BASE's by expanding it
#  restore    a type-3 archive into a fresh folder, each build of its own
#             archive: this build's has the trailer, so it hashes every file
#  verify     `sorvane-cli verify` of this build's type-3 archive against
#             `gzip -t` of `tar cf - | gzip -6` of the same corpus
#
# Every run is pinned to two cores (`taskset -c 0,1`), the machine the
# project's figures are for, whatever this one has. Each step runs ROUNDS
# times, alternating with the step it is compared with (which of the two goes
# first swaps every round); the medians of wall and CPU time (user + system)
# are printed with the ratios this / reference (below 1 means faster). On a
# shared machine the CPU ratio is the steadier figure. The script also checks
# that this build's restore equals the corpus, that its verify finds every
# file's checksum matching, and that BASE's archive has no trailer.
#
#   bench/checksums.sh [FILES]    FILES: corpus size in files from /usr/include (default 1500)
set -euo pipefail
files=${1:-1500}
rounds=${ROUNDS:-7}
base=${BASE:-4c10838}
cores=0,1
source "$(dirname "$0")/lib.sh"
bench_setup "$files"

build_base "$base"

# This build is the working tree: say so when it is not the commit it names.
state=$(git -C "$root" rev-parse --short HEAD)
[[ -z "$(git -C "$root" status --porcelain --untracked-files=no -- src CMakeLists.txt)" ]] ||
    state+=" with local changes in src"
echo "corpus: $count files, $((bytes / 1024)) KiB from /usr/include; $rounds rounds, median"
echo "this build: $state; reference: $base; every run pinned with taskset -c $cores ($(nproc) cores here)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

pinned() { timed taskset -c "$cores" "$@"; }

backup() {  # backup CLI TYPE: a first backup into a fresh destination
    rm -rf "$work/dest" && mkdir -p "$work/dest"
    pinned "$1" backup --source "$corpus" --dest "$work/dest" --compress "$2" --keep-days -1
}

# The archives restored and verified: one of each build, and the tar.gz of the same corpus.
archive_of() {  # archive_of CLI NAME: a type-3 archive of the corpus in $work/NAME, its path on stdout
    mkdir -p "$work/$2"
    "$1" backup --source "$corpus" --dest "$work/$2" --compress 3 --keep-days -1 >/dev/null
    ls "$work/$2"/include/*.bck
}
new_archive=$(archive_of "$cli" new)
old_archive=$(archive_of "$old_cli" old-archive)
tar cf - -C "$work" include | gzip -6 >"$work/out.tar.gz"
echo "archive: $(stat -c %s "$new_archive") bytes, at $base $(stat -c %s "$old_archive") bytes;" \
    "tar.gz: $(stat -c %s "$work/out.tar.gz") bytes"

# The earlier archive of each build, under an older date name, for its repeat backups.
for name in new old-archive; do
    mkdir -p "$work/prev-$name/include"
    cp "$(ls "$work/$name"/include/*.bck)" "$work/prev-$name/include/010101 000000.bck"
done
repeat() {  # repeat CLI NAME: a backup beside that build's earlier archive
    rm -rf "$work/rdest" && mkdir -p "$work/rdest" && cp -a "$work/prev-$2/include" "$work/rdest/"
    pinned "$1" backup --source "$corpus" --dest "$work/rdest" --compress 3 --keep-days -1
}
repeat_new() { repeat "$cli" new; }
repeat_old() { repeat "$old_cli" old-archive; }

restore() {  # restore CLI ARCHIVE
    rm -rf "$work/restore"
    pinned "$1" restore "$2" "$work/restore"
}
# Archive names hold a space: the steps below are words, so each build's restore gets a name.
restore_new() { restore "$cli" "$new_archive"; }
restore_old() { restore "$old_cli" "$old_archive"; }
verify() { pinned "$cli" verify "$new_archive"; }
gzip_test() { pinned gzip -t "$work/out.tar.gz"; }

declare -A results
pairs=("backup $cli 3|backup $old_cli 3" "backup $cli 0|backup $old_cli 0"
    "repeat_new|repeat_old" "restore_new|restore_old" "verify|gzip_test")
for ((i = 0; i < rounds; i++)); do
    for pair in "${pairs[@]}"; do
        first=${pair%|*} second=${pair#*|}
        ((i % 2 == 0)) || { first=${pair#*|} second=${pair%|*}; }
        results[$first]+="$($first);"
        results[$second]+="$($second);"
    done
done

# What was timed did what it should.
restore_new >/dev/null
diff -r "$corpus" "$work/restore" >/dev/null || { echo "this build's restore differs from the corpus" >&2; exit 1; }
said=$("$cli" verify "$new_archive")
[[ $said == *": all $count files match their checksums" ]] ||
    { echo "this build's verify said: $said" >&2; exit 1; }
said=$("$cli" verify "$old_archive")
[[ $said == *": $count files; no checksums"* ]] || { echo "the archive of $base is not one without a trailer: $said" >&2; exit 1; }
backup "$cli" 3 >/dev/null
repeat_new >/dev/null
cmp "$(ls "$work"/dest/include/*.bck)" "$(ls "$work"/rdest/include/2*.bck)" ||
    { echo "this build's repeat backup differs from its first backup" >&2; exit 1; }
echo "checked: this build's restore equals the corpus; its verify: all $count files match their checksums;" \
    "its repeat backup is its first backup byte for byte"

med() {  # med STEP COLUMN
    local list
    IFS=';' read -r -a list <<<"${results[$1]}"
    median "$2" "${list[@]}"
}
row() {  # row LABEL STEP REFERENCE-STEP
    awk -v n="$1" -v w="$(med "$2" 1)" -v c="$(med "$2" 2)" -v rw="$(med "$3" 1)" -v rc="$(med "$3" 2)" \
        'BEGIN { printf "%-30s %7d %7d %9d %9d     %6.3f %6.3f\n", n, w, c, rw, rc,
                 (rw > 0 ? w / rw : 0), (rc > 0 ? c / rc : 0) }'
}
printf '\n%-30s %7s %7s %9s %9s     %s\n' "ms (taskset -c $cores)" wall cpu "ref wall" "ref cpu" "ratio (wall, cpu)"
row "backup 3 vs $base" "backup $cli 3" "backup $old_cli 3"
row "backup 0 vs $base" "backup $cli 0" "backup $old_cli 0"
row "repeat 3 vs $base" repeat_new repeat_old
row "restore 3 vs $base" restore_new restore_old
row "verify 3 vs gzip -t" verify gzip_test
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
