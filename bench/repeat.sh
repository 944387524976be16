#!/usr/bin/env bash
# Repeat backups and restores against the tools a user would compare us with,
# side by side in one run on one corpus: sorvane-cli (type 3), restic (a local
# repository, --quiet) and borg (lz4, no encryption), whose repeat backups
# decide from the files' metadata as our file index does, and tar.
#
#  first      the first backup of the tree (tar: `tar cf` to a file, synced)
#  repeat     a backup of the unchanged tree
#  1 %        a backup after every 100th file changed (a line appended)
#  restore    sorvane-cli's type-3 archive against `tar xzf` of `tar czf` of
#             the tree, and its stored archive against `tar xf`
#  space      what each keeps after the three backups
#  memory     peak resident size of each backup and restore (/usr/bin/time)
#
# Each step runs ROUNDS times; medians of wall and CPU time (user + system)
# are printed, with the ratios to tar and to restic. Every run uses all cores.
# Missing tools (restic, borgbackup, libboost-dev) are installed from Debian.
#
#   bench/repeat.sh [FILES [FOLDER...]]   FILES: corpus size in files (default 3225)
#                                         FOLDER: where they come from (default /usr/include/boost)
set -euo pipefail
files=${1:-3225}
folders=("${@:2}")
((${#folders[@]})) || folders=(/usr/include/boost)
rounds=${ROUNDS:-3}

missing=()
command -v restic >/dev/null || missing+=(restic)
command -v borg >/dev/null || missing+=(borgbackup)
[[ -d /usr/include/boost ]] || missing+=(libboost-dev)
if ((${#missing[@]})); then
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" apt-get install -y -q "${missing[@]}" >/dev/null
fi

source "$(dirname "$0")/lib.sh"
bench_setup "$files" "${folders[@]}"
export RESTIC_PASSWORD=bench BORG_UNKNOWN_UNENCRYPTED_REPO_ACCESS_IS_OK=yes
echo "corpus: $count files, $((bytes / 1048576)) MiB from ${folders[*]}; $rounds rounds, median; $(nproc) cores"
echo "tools: $(restic version | cut -d' ' -f1-2), $(borg --version), $(tar --version | head -n 1)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Runs a command and prints "wall-ms cpu-ms peak-KiB".
measured() {
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr" >&2; return 1; }
    awk '{ printf "%d %d %d\n", $1 * 1000, ($2 + $3) * 1000, $4 }' "$work/time"
}

# The changed files: every 100th, a line appended; `revert` puts each back.
find "$corpus" -type f | LC_ALL=C sort | awk 'NR % 100 == 1' >"$work/changed"
change() { while read -r f; do echo "// changed" >>"$f"; done <"$work/changed"; }
revert() { while read -r f; do truncate -s -11 "$f"; done <"$work/changed"; }

mkdir -p "$work/dest" "$work/stored"
sorvane() { measured "$cli" backup --source "$corpus" --dest "$work/dest" --compress 3 --keep-days -1; }
restic -r "$work/restic" init >/dev/null
restic_backup() { measured restic -r "$work/restic" backup --quiet "$corpus"; }
borg init -e none "$work/borg" >/dev/null
borg_backup() { measured borg create --compression lz4 "$work/borg::$(date +%s%N)" "$corpus"; }
tar_cf() { measured bash -c 'tar cf "$1" -C "$2" include && sync "$1"' _ "$work/out.tar" "$work"; }

declare -A results
record() { results[$1]+="$2;"; }  # record STEP "wall cpu peak"

# The first backups, once each (the deduplicating tools keep one repository).
record "first sorvane" "$(sorvane)"
record "first restic" "$(restic_backup)"
record "first borg" "$(borg_backup)"
record "first tar" "$(tar_cf)"
first_space=$(du -sb "$work/dest" | cut -f1)
# The index trusts files only once they have been unchanged for two seconds before its run.
sleep 2.1
for ((i = 0; i < rounds; i++)); do
    record "repeat sorvane" "$(sorvane)"
    record "repeat restic" "$(restic_backup)"
    record "repeat borg" "$(borg_backup)"
    record "repeat tar" "$(tar_cf)"
    change
    record "changed sorvane" "$(sorvane)"
    record "changed restic" "$(restic_backup)"
    record "changed borg" "$(borg_backup)"
    record "changed tar" "$(tar_cf)"
    if ((i == 0)); then
        # What each keeps after three backups: first, repeat, 1 % changed.
        space_sorvane=$(du -sb "$work/dest" | cut -f1)
        space_restic=$(du -sb "$work/restic" | cut -f1)
        space_borg=$(du -sb "$work/borg" | cut -f1)
    fi
    revert
    # Back to the unchanged tree for the next round's repeat, untimed.
    sorvane >/dev/null && restic_backup >/dev/null && borg_backup >/dev/null
    sleep 2.1
done

# A repeat backup writes the archive a backup that reads every file writes.
# (A record holds the last access, which the first read after a write moves:
# the reverted files are read once before.)
while read -r f; do cat "$f" >/dev/null; done <"$work/changed"
sorvane >/dev/null
newest=$(ls "$work"/dest/include/*.bck | tail -n 1)
sleep 1
"$cli" backup --reread --source "$corpus" --dest "$work/dest" --compress 3 --keep-days -1 >/dev/null
reread=$(ls "$work"/dest/include/*.bck | tail -n 1)
cmp -s "$newest" "$reread" || { echo "a repeat backup differs from one that reads every file" >&2; exit 1; }
echo "checked: the last repeat archive equals the one a backup with --reread writes"

# Restores: the type-3 archive against tar xzf, a stored one against tar xf.
"$cli" backup --source "$corpus" --dest "$work/stored" --compress 0 --keep-days -1 >/dev/null
stored=$(ls "$work"/stored/include/*.bck)
tar czf "$work/out.tar.gz" -C "$work" include
restore() {  # restore ARCHIVE
    rm -rf "$work/r-s"
    measured "$cli" restore "$1" "$work/r-s"
}
untar() {  # untar FLAGS ARCHIVE
    rm -rf "$work/r-t" && mkdir -p "$work/r-t"
    measured tar "$1" "$2" -C "$work/r-t"
}
for ((i = 0; i < rounds; i++)); do
    record "restore-3 sorvane" "$(restore "$reread")"
    record "restore-3 tar" "$(untar xzf "$work/out.tar.gz")"
    record "restore-0 sorvane" "$(restore "$stored")"
    record "restore-0 tar" "$(untar xf "$work/out.tar")"
done
diff -r "$corpus" "$work/r-s" >/dev/null || { echo "the stored restore differs from the corpus" >&2; exit 1; }
restore "$reread" >/dev/null
diff -r "$corpus" "$work/r-s" >/dev/null || { echo "the type-3 restore differs from the corpus" >&2; exit 1; }
echo "checked: both restores equal the corpus"

med() {  # med STEP COLUMN
    local list
    IFS=';' read -r -a list <<<"${results[$1]}"
    median "$2" "${list[@]}"
}
row() {  # row STEP TOOL [REFERENCE-TOOL...]
    local step=$1 tool=$2 line
    line=$(printf '%-10s %-8s %8d %8d %8d' "$step" "$tool" "$(med "$step $tool" 1)" "$(med "$step $tool" 2)" \
        "$(med "$step $tool" 3)")
    for ref in "${@:3}"; do
        [[ -n "${results[$step $ref]:-}" ]] || continue
        line+=$(awk -v a="$(med "$step $tool" 1)" -v b="$(med "$step $ref" 1)" -v r="$ref" \
            'BEGIN { printf "   %.2fx %s", (b > 0 ? a / b : 0), r }')
    done
    echo "$line"
}
printf '\n%-10s %-8s %8s %8s %8s   %s\n' step tool "wall ms" "cpu ms" "peak KiB" "wall against"
for step in first repeat changed; do
    row "$step" sorvane tar restic borg
    for tool in restic borg tar; do row "$step" "$tool"; done
done
row restore-3 sorvane tar
row restore-3 tar
row restore-0 sorvane tar
row restore-0 tar
echo
echo "space after first, repeat, 1 % changed (MiB): sorvane $((space_sorvane / 1048576))" \
    "(first $((first_space / 1048576))), restic $((space_restic / 1048576)), borg $((space_borg / 1048576))"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
