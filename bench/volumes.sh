#!/usr/bin/env bash
# One run past the format's 2 GiB at the real limit: a generated tree of
# GIB GiB (half incompressible files of 64 MiB, half text files of 1 MiB that
# pack well) backed up stored and type 3 with sorvane-cli, each run's volumes
# verified, restored and compared with the tree byte for byte; time and peak
# memory beside `tar cf` and `tar xf` of the same tree (to files on the same
# disk). One round each: the steps take minutes, and the disk's speed is most
# of what they measure.
#
#   bench/volumes.sh [GIB]      GIB: size of the tree in GiB (default 5)
set -euo pipefail
gib=${1:-5}
source "$(dirname "$0")/lib.sh"
bench_setup 0
tree="$work/Big"
mkdir -p "$tree/random" "$tree/text"
half=$((gib * 512))  # MiB in each half
for ((i = 0; i < half / 64; i++)); do head -c $((64 << 20)) /dev/urandom >"$tree/random/r$i.bin"; done
# Text of real words from the system's headers, different in every file (no
# pipe into head: with pipefail its early end would end the script).
mapfile -t headers < <(find /usr/include -name '*.h' -size -64k | LC_ALL=C sort)
: >"$work/words"
for header in "${headers[@]}"; do
    cat "$header" >>"$work/words"
    (($(stat -c %s "$work/words") < (2 << 20))) || break
done
for ((i = 0; i < half; i++)); do
    { echo "file $i"; cat "$work/words"; } >"$tree/text/t$i.txt"
    truncate -s 1M "$tree/text/t$i.txt"
done
echo "tree: $(find "$tree" -type f | wc -l) files, $(($(du -sb "$tree" | cut -f1) >> 20)) MiB; $(nproc) cores"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Runs a command and prints "wall-ms peak-MiB".
measured() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr" >&2; return 1; }
    sync
    awk '{ printf "%d %d\n", $1 * 1000, $2 / 1024 }' "$work/time"
}

printf '%-28s %9s %9s %s\n' step wall-ms peak-MiB note
for type in 0 3; do
    dest="$work/dest$type"
    mkdir -p "$dest"
    read -r wall peak < <(measured "$cli" backup --source "$tree" --dest "$dest" --compress "$type" --keep-days -1 --quiet)
    volumes=$(ls "$dest/Big" | wc -l)
    bytes=$(($(du -sb "$dest/Big" | cut -f1) >> 20))
    printf '%-28s %9s %9s %s\n' "backup, type $type" "$wall" "$peak" "$volumes volumes, $bytes MiB"
    first=$(ls "$dest/Big/"*.bck | grep -v '_[0-9]*\.bck$')
    largest=$(stat -c %s "$dest/Big/"*.bck | sort -n | tail -n 1)
    ((largest <= 2147483647)) || { echo "a volume passes 2 GiB: $largest" >&2; exit 1; }
    read -r wall peak < <(measured "$cli" verify "$first")
    printf '%-28s %9s %9s\n' "verify, type $type" "$wall" "$peak"
    read -r wall peak < <(measured "$cli" restore "$first" "$work/restored$type")
    printf '%-28s %9s %9s %s\n' "restore, type $type" "$wall" "$peak" "compared below"
    diff -r "$tree" "$work/restored$type/" >/dev/null || { echo "the type-$type restore differs from the tree" >&2; exit 1; }
    rm -rf "$work/restored$type"
    [[ $type == 3 ]] || rm -rf "$dest"
done
read -r wall peak < <(measured tar cf "$work/tree.tar" -C "$work" Big)
printf '%-28s %9s %9s\n' "tar cf" "$wall" "$peak"
mkdir -p "$work/untar"
read -r wall peak < <(measured tar xf "$work/tree.tar" -C "$work/untar")
printf '%-28s %9s %9s\n' "tar xf" "$wall" "$peak"
echo "every restore equals the tree (diff -r); no volume passes 2 GiB"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
