#!/usr/bin/env bash
# Looking inside archives, side by side with tar in one run on one corpus:
#
#  list       the files of one type-3 archive of the tree (sorvane-cli list)
#             against `tar tf` of a tar and `tar tzf` of a tar.gz of it
#  contents   the window's contents dialog on that archive, from its opening
#             until its tree is filled (bench/window, offscreen)
#  find       one file's versions in ARCHIVES archives of the tree
#             (sorvane-cli find) against `tar tf` of as many tars, one after
#             another, each piped through grep
#  preview    the window's backup preview of the tree, until it is shown
#             (against `find -type f -printf '%s'` of it: a walk that opens nothing)
#
# Our archives are copies of one under dated names, so a search reads
# ARCHIVES different files of the full size; the tars are hard links of one
# (ARCHIVES full copies of the tar would not fit the page cache, and every
# step is timed with warm caches: each runs once before it is timed).
# ROUNDS rounds, medians of wall and CPU time.
#
#   bench/browse.sh [FILES [FOLDER...]]   FILES: corpus size (default 25000)
#                                         FOLDER: where they come from (default /usr/include /usr/share)
set -euo pipefail
files=${1:-25000}
folders=("${@:2}")
((${#folders[@]})) || folders=(/usr/include /usr/share)
rounds=${ROUNDS:-3}
archives=${ARCHIVES:-100}

source "$(dirname "$0")/lib.sh"
bench_setup "$files" "${folders[@]}"
gui_build="$root/build-bench-gui"
cmake -S "$root" -B "$gui_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_TESTS=OFF -DSORVANE_BENCH=ON \
    "${launcher[@]}" >/dev/null
cmake --build "$gui_build" --target browse_bench >/dev/null
window="$gui_build/bench/window/browse_bench"
export QT_QPA_PLATFORM=offscreen
echo "corpus: $count files, $((bytes / 1048576)) MiB from ${folders[*]}; $archives archives; $rounds rounds, median; $(nproc) cores"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

dest="$work/dest"
set_folder="$dest/include"
mkdir -p "$dest" "$work/tars"
"$cli" backup --source "$corpus" --dest "$dest" --compress 3 --keep-days -1 --quiet
first=$(ls "$set_folder")
for ((i = 1; i < archives; i++)); do
    cp "$set_folder/$first" "$set_folder/$(date -d "2026-01-01 + $i hours" '+%y%m%d %H%M%S').bck"
done
(cd "$work" && tar cf "$work/tree.tar" include && tar czf "$work/tree.tar.gz" include)
for ((i = 0; i < archives; i++)); do ln "$work/tree.tar" "$work/tars/$i.tar"; done
# A file about half way down the archive.
wanted=$(cd "$corpus" && find . -type f | LC_ALL=C sort | awk -v n="$((count / 2))" 'NR == n {print substr($0, 3)}')
[[ -n $wanted ]]
tar_find() { for t in "$work"/tars/*.tar; do tar tf "$t" | grep -F -x "include/$wanted" || true; done; }

step() {
    local name=$1 results=() r
    shift
    "$@" >/dev/null 2>&1 || { echo "$name failed: $*" >&2; "$@" >/dev/null; }
    for ((r = 0; r < rounds; r++)); do results+=("$(timed "$@")"); done
    printf '%s %s\n' "$(median 1 "${results[@]}")" "$(median 2 "${results[@]}")"
}
window_step() {
    local results
    mapfile -t results < <("$window" "$@" 2>/dev/null)
    ((${#results[@]})) || { echo "browse_bench $1 failed" >&2; return 1; }
    printf '%s %s\n' "$(median 1 "${results[@]}")" "$(median 2 "${results[@]}")"
}

declare -A wall cpu
record() { read -r "wall[$1]" "cpu[$1]" <<<"$2"; }
record list "$(step list "$cli" list "$set_folder/$first")"
record tar_tf "$(step tar_tf tar tf "$work/tree.tar")"
record tar_tzf "$(step tar_tzf tar tzf "$work/tree.tar.gz")"
record contents "$(window_step contents "$set_folder" "${first%.bck}" $((rounds + 1)))"
record find "$(step find "$cli" find "$set_folder" "$wanted")"
record tar_find "$(step tar_find tar_find)"
record preview "$(window_step preview "$corpus" "$dest" $((rounds + 1)))"
record walk "$(step walk find "$corpus" -type f -printf '%s\n')"
found=$("$cli" find "$set_folder" "$wanted" | wc -l)
((found == archives)) || { echo "find listed $found versions of $wanted, not $archives" >&2; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 ? "%.2fx" : "-"), a / b }'; }
printf '%-10s %-36s %9s %9s %s\n' step what wall-ms cpu-ms ratio
printf '%-10s %-36s %9s %9s %s\n' list "sorvane-cli list" "${wall[list]}" "${cpu[list]}" \
    "$(ratio "${wall[list]}" "${wall[tar_tzf]}") of tar tzf, $(ratio "${wall[list]}" "${wall[tar_tf]}") of tar tf"
printf '%-10s %-36s %9s %9s\n' "" "tar tf" "${wall[tar_tf]}" "${cpu[tar_tf]}"
printf '%-10s %-36s %9s %9s\n' "" "tar tzf" "${wall[tar_tzf]}" "${cpu[tar_tzf]}"
printf '%-10s %-36s %9s %9s %s\n' contents "contents dialog until its tree shows" "${wall[contents]}" "${cpu[contents]}" \
    "$(ratio "${wall[contents]}" "${wall[tar_tzf]}") of tar tzf"
printf '%-10s %-36s %9s %9s %s\n' find "sorvane-cli find, $archives archives" "${wall[find]}" "${cpu[find]}" \
    "$(ratio "${wall[find]}" "${wall[tar_find]}") of tar tf | grep"
printf '%-10s %-36s %9s %9s\n' "" "tar tf | grep, $archives tars" "${wall[tar_find]}" "${cpu[tar_find]}"
printf '%-10s %-36s %9s %9s %s\n' preview "preview dialog until it shows" "${wall[preview]}" "${cpu[preview]}" \
    "$(ratio "${wall[preview]}" "${wall[walk]}") of find -printf"
printf '%-10s %-36s %9s %9s\n' "" "find -type f -printf %s" "${wall[walk]}" "${cpu[walk]}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
