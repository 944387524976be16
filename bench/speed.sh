#!/usr/bin/env bash
# Where a user of a backup tool waits, side by side in one run, as ratios.
# All backups are type 3 unless said otherwise; every tool's archive reaches
# the disk before its clock stops (sorvane-cli fsyncs its own).
#
#  repeat   a second backup of the same tree (it copies the records of the
#           first archive) and of the tree with 1 % of its files changed,
#           against `zip -6 -r` (which writes a fresh archive each time too)
#           and against our first backup of the tree
#  first    the first backup with one core and with two (`taskset`), and
#           against sorvane-cli built from commit BASE (default c97de8f) in
#           build-bench-BASE beside this tree; wall and CPU time per MB
#  window   the window's backup, from the button press to the finished
#           archive (bench/window, offscreen), against sorvane-cli on the
#           same tree, type 3 and type 0
#  memory   peak resident size (/usr/bin/time -v) of a backup of a tree of
#           MEMFILES files (/usr/include, then /usr/share)
#
# Each step runs ROUNDS times, alternating with the steps it is compared
# with; medians are printed. On a shared machine the CPU figures are the
# steadier ones.
#
#   bench/speed.sh [FILES]    FILES: corpus size in files from /usr/include (default 3000)
set -euo pipefail
files=${1:-3000}
rounds=${ROUNDS:-3}
base=${BASE:-c97de8f}
memfiles=${MEMFILES:-25000}
source "$(dirname "$0")/lib.sh"
bench_setup "$files"

# The same program at commit BASE, and the window, in build folders of their own.
build_base "$base"
gui_build="$root/build-bench-gui"
cmake -S "$root" -B "$gui_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_TESTS=OFF -DSORVANE_BENCH=ON \
    "${launcher[@]}" >/dev/null
cmake --build "$gui_build" --target window_bench >/dev/null
window="$gui_build/bench/window/window_bench"

cores=$(nproc)
echo "corpus: $count files, $((bytes / 1024)) KiB from /usr/include; $rounds rounds, median; $cores cores"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# A copy of the corpus (same leaf name, so the same set folder) with every 100th file changed.
changed="$work/changed/include"
mkdir -p "$work/changed" && cp -a "$corpus" "$changed"
find "$changed" -type f | LC_ALL=C sort | awk 'NR % 100 == 1' | while read -r f; do echo "// changed" >>"$f"; done

backup() {  # backup CLI SOURCE DEST TYPE [taskset cores]
    local cli=$1 src=$2 dest=$3 type=$4
    local pin=()
    [[ $# -ge 5 ]] && pin=(taskset -c "$5")
    timed "${pin[@]}" "$cli" backup --source "$src" --dest "$dest" --compress "$type" --keep-days -1
}
fresh() {  # fresh CLI TYPE [cores]: a first backup
    rm -rf "$work/dest" && mkdir -p "$work/dest"
    backup "$1" "$corpus" "$work/dest" "$2" "${@:3}"
}
# The earlier archive for the repeat runs: the first backup under an older date name.
rm -rf "$work/prev" && mkdir -p "$work/prev/include"
"$cli" backup --source "$corpus" --dest "$work/prev" --compress 3 --keep-days -1 >/dev/null
mv "$work"/prev/include/*.bck "$work/prev/include/010101 000000.bck"
repeat() {  # repeat SOURCE: a backup beside the earlier archive
    rm -rf "$work/rdest" && mkdir -p "$work/rdest/include"
    cp "$work/prev/include/010101 000000.bck" "$work/rdest/include/"
    backup "$cli" "$1" "$work/rdest" 3
}
zip6() {
    rm -f "$work/out.zip"
    timed bash -c "cd '$work' && zip -q -6 -r out.zip include && sync out.zip"
}
window_backup() {  # window_backup TYPE
    rm -rf "$work/wdest" && mkdir -p "$work/wdest"
    QT_QPA_PLATFORM=offscreen "$window" "$corpus" "$work/wdest" "$1" 1 2>/dev/null
}

declare -A results
steps=("repeat $corpus" "repeat $changed" zip6 "fresh $cli 3" "fresh $cli 3 0" "fresh $cli 3 0-$((cores - 1))"
    "fresh $old_cli 3" "fresh $old_cli 3 0" "window_backup 3" "window_backup 0" "fresh $cli 0")
for ((i = 0; i < rounds; i++)); do
    for step in "${steps[@]}"; do results[$step]+="$($step);"; done
done

# A repeat backup writes the same archive as a first backup of the same tree.
rm -rf "$work/dest" && mkdir -p "$work/dest" && "$cli" backup --source "$corpus" --dest "$work/dest" --compress 3 \
    --keep-days -1 >/dev/null
repeat "$corpus" >/dev/null
cmp "$(ls "$work"/dest/include/*.bck)" "$(ls "$work"/rdest/include/2*.bck)" ||
    { echo "the repeat backup differs from a first backup" >&2; exit 1; }

med() {  # med STEP COLUMN
    local list
    IFS=';' read -r -a list <<<"${results[$1]}"
    median "$2" "${list[@]}"
}
row() {  # row LABEL STEP REFERENCE-STEP: wall, cpu, cpu ms per MB, and this / reference
    awk -v n="$1" -v w="$(med "$2" 1)" -v c="$(med "$2" 2)" -v rw="$(med "$3" 1)" -v rc="$(med "$3" 2)" \
        -v b="$bytes" 'BEGIN { printf "%-34s %7d %7d %8.1f      %6.3f  %6.3f\n", n, w, c, c / (b / 1048576),
                      (rw > 0 ? w / rw : 0), (rc > 0 ? c / rc : 0) }'
}
header() { printf '\n%-34s %7s %7s %8s      %s\n' "$1" wall cpu "cpu/MB" "ratio to $2 (wall, cpu)"; }

header "repeat backup (ms)" "zip -6 -r"
row "sorvane unchanged" "repeat $corpus" zip6
row "sorvane 1 % changed" "repeat $changed" zip6
row "zip -6 -r" zip6 zip6
header "repeat backup (ms)" "our first backup"
row "sorvane unchanged" "repeat $corpus" "fresh $cli 3"
row "sorvane 1 % changed" "repeat $changed" "fresh $cli 3"
header "first backup (ms)" "$base, same cores"
row "sorvane, all cores" "fresh $cli 3" "fresh $old_cli 3"
row "sorvane, 1 core" "fresh $cli 3 0" "fresh $old_cli 3 0"
row "$base, all cores" "fresh $old_cli 3" "fresh $old_cli 3"
row "$base, 1 core" "fresh $old_cli 3 0" "fresh $old_cli 3 0"
header "first backup (ms)" "1 core"
row "sorvane, 2 cores (taskset 0-1)" "fresh $cli 3 0-$((cores - 1))" "fresh $cli 3 0"
header "window (ms, from the click)" "sorvane-cli"
row "window type 3" "window_backup 3" "fresh $cli 3"
row "window type 0" "window_backup 0" "fresh $cli 0"

# Peak memory of one backup of the large tree.
big="$work/big/tree"
mkdir -p "$big/include" "$big/share"
cp -a /usr/include/. "$big/include/"
have=$(find "$big" -type f | wc -l)
(cd /usr/share && find . -type f -size -200k 2>/dev/null | LC_ALL=C grep -v -P '[^\x20-\x5b\x5d-\x7e]' | LC_ALL=C sort | head -n $((memfiles - have)) |
    xargs -d '\n' cp -p --parents -t "$big/share" 2>/dev/null) || true
bigcount=$(find "$big" -type f | wc -l)
bigbytes=$(du -sb "$big" | cut -f1)
peak() {  # peak TYPE [again]: kilobytes; "again" keeps the earlier archive
    [[ $# -ge 2 ]] || { rm -rf "$work/mdest" && mkdir -p "$work/mdest"; }
    [[ $# -lt 2 ]] || for f in "$work"/mdest/tree/2*.bck; do mv "$f" "$work/mdest/tree/010101 000000.bck"; done
    /usr/bin/time -v "$cli" backup --source "$big" --dest "$work/mdest" --compress "$1" --keep-days -1 2>&1 >/dev/null |
        awk -F': ' '/Maximum resident/ { print $2 }'
}
echo
echo "peak memory, $bigcount files, $((bigbytes / 1048576)) MiB: type 3 $(($(peak 3) / 1024)) MiB," \
    "repeat $(($(peak 3 again) / 1024)) MiB, type 0 $(($(peak 0) / 1024)) MiB"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
