#!/usr/bin/env bash
# End-to-end checks of sorvane-cli as a script would use it: exit statuses,
# the archive's place and name, list output (plain and JSON), verify, restore
# with contents and times, the refusal of paths that Shift-JIS cannot hold,
# the options for unattended runs (dry run, quiet and verbose, keep-days,
# signals), names that hold control characters, and the history sets of a
# settings file written here in the window's format. Cases that need a user
# without privileges run as nobody when the tests run as root.
#   cli_test.sh PATH-TO-sorvane-cli
set -uo pipefail
cli=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-cli-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The backups' file indexes go here, never into the user's cache.
export XDG_CACHE_HOME="$work/cache"
source "$(dirname "$0")/../support/checks.sh"

status_of() { "$@" >"$work/out" 2>"$work/err"; echo $?; }

src="$work/Project"
mkdir -p "$src/sub/表" "$work/dest" "$work/restored"
printf 'int main() { return 0; }\n' >"$src/main.cpp"
printf 'x%.0s' {1..5000} >"$src/sub/data.bin"
printf 'ソース\n' >"$src/sub/表/ソ.txt"
printf 'skip me\n' >"$src/skip.obj"
touch -d '2001-02-03 04:05:06' "$src/main.cpp"

for compress in 0 3; do
    rm -rf "$work/dest"/* "$work/restored"/*
    check "backup -c$compress exits 0" test "$(status_of "$cli" backup --source "$src" --dest "$work/dest" \
        --exclude '*.obj' --compress "$compress" --keep-days -1)" = 0
    archive=$(ls "$work/dest/Project/"*.bck 2>/dev/null | head -n 1)
    check "archive -c$compress in the set folder under a dated name" \
        bash -c '[[ "$(basename "$1")" =~ ^[0-9]{6}\ [0-9]{6}\.bck$ ]]' _ "$archive"
    check "list -c$compress exits 0" test "$(status_of "$cli" list "$archive")" = 0
    check "list -c$compress names every stored file" \
        bash -c 'cut -f5 "$1" | sort | tr "\n" " " | grep -qx "main.cpp sub/data.bin sub/表/ソ.txt "' _ "$work/out"
    check "list -c$compress shows the last-write time" grep -q $'\t2001-02-03 04:05:06\tmain.cpp$' "$work/out"
    check "verify -c$compress exits 0" test "$(status_of "$cli" verify "$archive")" = 0
    check "restore -c$compress exits 0" test "$(status_of "$cli" restore "$archive" "$work/restored")" = 0
    check "restore -c$compress gives the same files" diff -r -x skip.obj "$src" "$work/restored"
    check "restore -c$compress keeps the time" test "$(stat -c %Y "$work/restored/main.cpp")" = "$(stat -c %Y "$src/main.cpp")"
done

check "restore --only exits 0" test "$(status_of "$cli" restore --only '*.txt' "$archive" "$work/only/new")" = 0
check "restore --only makes the missing target and restores just the matching files" \
    test "$(cd "$work/only/new" && find . -type f | sort | tr '\n' ' ')" = "./sub/表/ソ.txt "
check "restore --only with no match restores nothing" \
    test "$(status_of "$cli" restore "$archive" "$work/none" --only '*.zzz')" = 0
check "and makes no target" test ! -e "$work/none"

# A cut archive: verify and restore name the damage and fail.
head -c 40 "$archive" >"$work/cut.bck"
check "verify of a cut archive exits 1" test "$(status_of "$cli" verify "$work/cut.bck")" = 1
check "verify names the damaged record" grep -q 'main.cpp\|record' "$work/err"
check "restore of a cut archive exits 1" test "$(status_of "$cli" restore "$work/cut.bck" "$work/r2")" = 1

check "no arguments is a usage error" test "$(status_of "$cli")" = 2
check "--version exits 0" test "$(status_of "$cli" --version)" = 0
check "and names the program and version" grep -qx 'sorvane-cli (SORVANE) [0-9.]*' "$work/out"
check "--help exits 0" test "$(status_of "$cli" --help)" = 0
check "and describes every command, every backup option and the exit statuses" bash -c '
    for word in backup backup-all sets restore list verify find --source --dest --include --exclude --compress \
        --keep-days --set --config --dry-run --skip-unreadable --retry-seconds --quiet --verbose --only --json \
        "Exit status:" 130 143; do grep -q -e "$word" "$1" || exit 1; done' _ "$work/out"
for command in backup backup-all sets restore list verify find; do
    check "$command --help exits 0" test "$(status_of "$cli" "$command" --help)" = 0
    check "and shows its usage" grep -q "sorvane-cli $command" "$work/out"
done
check "list -h shows --json" bash -c '"$1" list -h | grep -q -- --json' _ "$cli"
check "a usage error points to the command's help" \
    bash -c '"$1" list 2>&1 >/dev/null | grep -q "sorvane-cli list --help"' _ "$cli"
check "unknown option is a usage error" test "$(status_of "$cli" backup --source "$src" --dest "$work/dest" --bogus 1)" = 2
check "compression type 5 is a usage error" test "$(status_of "$cli" backup --source "$src" --dest "$work/dest" --compress 5)" = 2
check "a path Shift-JIS cannot hold fails" test "$(status_of "$cli" backup --source "$work/¥" --dest "$work/dest")" = 1
check "and names the character" grep -q 'U+00A5 cannot be written in Shift-JIS' "$work/err"
check "restore without a target directory is a usage error" test "$(status_of "$cli" restore "$archive" "")" = 2
ln -s loop "$work/loop"
check "a source behind a link loop fails cleanly" test "$(status_of "$cli" backup --source "$work/loop/x" --dest "$work/dest")" = 1
check "a missing source fails" test "$(status_of "$cli" backup --source "$work/none" --dest "$work/dest")" = 1

# History sets. The file is Shift-JIS with CR LF lines, as the window writes it;
# 表 ends in the byte of '\'. Sets run in the order of their names.
sets="$work/sets"
mkdir -p "$sets/dest/Other" "$sets/Other"
printf 'y%.0s' {1..5000} >"$sets/Other/a.txt"
touch "$sets/dest/Other/010101 000000.bck"
write_settings() {  # write_settings FILE SET...
    local file=$1
    shift
    {
        printf '[TOP] {\n  [History] {\n    <DestList> "%s"\n' "$sets/dest"
        printf '%s\n' "$@"
        printf '  }\n}\n'
    } | sed 's/$/\r/' | iconv -f UTF-8 -t CP932 >"$file"
}
work_set="[work] { <Dest> \"$sets/dest\" <Source> \"$src\" <IMask> \"*.*\" <EMask> \"*.obj\" <Time> \"-1\" <Compress> \"3\" }"
other_set="[表] { <Dest> \"$sets/dest\" <Source> \"$sets/Other\" <Time> \"abc\" <Compress> \"x\" }"
broken_set="[broken] { <Dest> \"$sets/dest\" <Source> \"$sets/missing\" }"
write_settings "$sets/good.cfg" "$work_set" "$other_set"
write_settings "$sets/mixed.cfg" "$other_set" "$broken_set" "$work_set"
before=$(md5sum "$sets/good.cfg" "$sets/mixed.cfg")

check "sets exits 0" test "$(status_of "$cli" sets --config "$sets/good.cfg")" = 0
check "sets prints one line per set by name, unreadable numbers at their defaults" \
    test "$(cat "$work/out")" = "$(printf 'work\t%s\t%s\t*.*\t*.obj\t-1\t3\n表\t%s\t%s\t*.*\t\t3\t0' \
        "$sets/dest" "$src" "$sets/dest" "$sets/Other")"
check "SORVANE_CONFIG names the settings file" \
    test "$(SORVANE_CONFIG="$sets/good.cfg" "$cli" sets 2>/dev/null | cut -f1 | tr '\n' ' ')" = "work 表 "

check "backup --set exits 0" test "$(status_of "$cli" backup --set 表 --config "$sets/good.cfg")" = 0
check "backup --set deletes the set's old archives" test ! -e "$sets/dest/Other/010101 000000.bck"
"$cli" list "$(ls "$sets/dest/Other/"*.bck | head -n 1)" >"$work/set-list"
check "and stores a set whose type reads as no number" grep -q $'^0\t5000\t5000\t.*\ta.txt$' "$work/set-list"
check "an unknown set exits 2" test "$(status_of "$cli" backup --set Work --config "$sets/good.cfg")" = 2
check "and is named" grep -q 'no history set named Work' "$work/err"
check "--set with other values is a usage error" \
    test "$(status_of "$cli" backup --set work --config "$sets/good.cfg" --keep-days 1)" = 2

rm -rf "$sets/dest/Project" "$sets/dest/Other"
check "backup-all with a failing set exits 1" test "$(status_of "$cli" backup-all --config "$sets/mixed.cfg")" = 1
check "and names the failing set" grep -qx 'sorvane-cli: set broken failed' "$work/err"
check "and still runs the others, in the order of their names" \
    test "$(grep '^\[' "$work/out" | tr '\n' ' ')" = "[broken] [work] [表] "
check "and writes their archives" test -n "$(ls "$sets/dest/Project/"*.bck "$sets/dest/Other/"*.bck 2>/dev/null | sed -n 2p)"
project_archive=$(ls "$sets/dest/Project/"*.bck | head -n 1)
"$cli" list "$project_archive" >"$work/set-list"
check "with the set's masks" \
    bash -c 'cut -f5 "$1" | sort | tr "\n" " " | grep -qx "main.cpp sub/data.bin sub/表/ソ.txt "' _ "$work/set-list"
check "and compression" grep -q $'^3\t5000\t.*\tsub/data.bin$' "$work/set-list"
check "backup-all of good sets exits 0" test "$(status_of "$cli" backup-all --config "$sets/good.cfg")" = 0
check "the settings files are never written" test "$(md5sum "$sets/good.cfg" "$sets/mixed.cfg")" = "$before"

# A stored type the window does not offer (1, 2, 4) leaves the window's choice
# as it is: the settings file's compression at first, in backup-all then the
# type the set before it chose. 5000 bytes of 'y' pack well under any type.
two_set="[two] { <Dest> \"$sets/dest\" <Source> \"$sets/Other\" <Time> \"-1\" <Compress> \"2\" }"
one_set="[one] { <Dest> \"$sets/dest\" <Source> \"$sets/Other\" <Time> \"-1\" <Compress> \"3\" }"
write_settings "$sets/two.cfg" "$two_set"
write_settings "$sets/two-over-3.cfg" '<BackupCompress> "3"' "$two_set"
write_settings "$sets/one-two.cfg" "$one_set" "$two_set"
methods_of_other() {  # the method of a.txt in each archive of the set folder
    for archive in "$sets/dest/Other/"*.bck; do "$cli" list "$archive" | cut -f1; done | tr '\n' ' '
}
check "sets shows a type the window does not offer as the window's choice" \
    test "$("$cli" sets --config "$sets/two.cfg" | cut -f7)" = 0
rm -rf "$sets/dest/Other"
check "backup --set of a set of type 2 exits 0" test "$(status_of "$cli" backup --set two --config "$sets/two.cfg")" = 0
check "and stores, the window's choice when the settings file keeps none" test "$(methods_of_other)" = "0 "
rm -rf "$sets/dest/Other"
"$cli" backup -q --set two --config "$sets/two-over-3.cfg"
check "and compresses as 3 when the settings file's compression is 3" test "$(methods_of_other)" = "3 "
rm -rf "$sets/dest/Other"
check "backup-all of a set of type 3, then one of type 2, exits 0" \
    test "$(status_of "$cli" backup-all --config "$sets/one-two.cfg")" = 0
check "and runs the second with the type the first left" test "$(methods_of_other)" = "3 3 "
rm -rf "$sets/dest/Other"

# Options for unattended runs. A small tree; the keep-days default deletes nothing.
runs="$work/runs"
mkdir -p "$runs/Proj/sub" "$runs/dest/Proj"
printf 'one\n' >"$runs/Proj/a.txt"
printf 'two\n' >"$runs/Proj/sub/b.txt"
touch "$runs/dest/Proj/010101 000000.bck"
check "backup with --opt=value and no --keep-days exits 0" \
    test "$(status_of "$cli" backup --source="$runs/Proj" --dest="$runs/dest")" = 0
check "and deletes no old archive" test -e "$runs/dest/Proj/010101 000000.bck"
check "the default report leaves out the stored files' lines" bash -c '! grep -q "a.txt" "$1"' _ "$work/out"
check "but shows how the run ended" grep -q '正常終了' "$work/out"
check "backup -v exits 0" test "$(status_of "$cli" backup -v --source "$runs/Proj" --dest "$runs/dest")" = 0
check "and shows each stored file, with / between the parts of names" grep -q '^sub/b.txt ' "$work/out"
check "backup -q exits 0" test "$(status_of "$cli" backup -q --source "$runs/Proj" --dest "$runs/dest")" = 0
check "and prints nothing at all" test ! -s "$work/out" -a ! -s "$work/err"
check "-q with -v is a usage error" test "$(status_of "$cli" backup -q -v --source "$runs/Proj" --dest "$runs/dest")" = 2
check "a negative --retry-seconds is a usage error" \
    test "$(status_of "$cli" backup --retry-seconds=-1 --source "$runs/Proj" --dest "$runs/dest")" = 2
check "-- ends the options" test "$(status_of "$cli" list -- --json)" = 1
check "and takes what follows as the archive" grep -q "cannot open the archive: --json" "$work/err"

before_dry=$(find "$runs" | sort)
check "--dry-run exits 0" test "$(status_of "$cli" backup --dry-run --source "$runs/Proj" --dest "$runs/dest" \
    --exclude 'sub/' --keep-days 1)" = 0
check "and writes and deletes nothing" test "$(find "$runs" | sort)" = "$before_dry"
check "and lists what would be stored" grep -qx 'would store: a.txt (4 bytes)' "$work/out"
check "and what would be left out" grep -qx 'would leave out: sub/ (excluded folder)' "$work/out"
check "and which archive would be written" grep -q "^would write: $runs/dest/Proj/[0-9]\{6\} [0-9]\{6\}\.bck (1 files, 4 bytes)$" "$work/out"
check "and what would be deleted" grep -qx "would delete: $runs/dest/Proj/010101 000000.bck" "$work/out"
check "and the largest files" bash -c 'grep -A1 -x "largest files:" "$1" | tail -n 1 | grep -qx "  4	a.txt"' _ "$work/out"
mkdir -p "$runs/Empty"
mkdir -p "$runs/dest/Empty" && touch "$runs/dest/Empty/010101 000000.bck"
"$cli" backup -n --source "$runs/Empty" --dest "$runs/dest" --keep-days 0 >"$work/out" 2>&1
check "a dry run that would store nothing would delete nothing" grep -qx 'would delete no old archive: no file would be stored' "$work/out"
check "a dry run stops where the run's input checks would" \
    test "$(status_of "$cli" backup -n --source "$runs/none" --dest "$runs/dest")" = 1
check "and names the missing source" grep -q "the source folder does not exist: $runs/none" "$work/err"

# Names with control characters are shown escaped, never raw.
odd="$work/odd"
mkdir -p "$odd/Src" "$odd/dest" "$work/odd-dest"
printf 'x' >"$odd/Src/"$'esc\e[31mred'
printf 'y' >"$odd/Src/"$'tab\there'
"$cli" backup -q --source "$odd/Src" --dest "$odd/dest" >/dev/null 2>&1
odd_archive=$(ls "$odd/dest/Src/"*.bck 2>/dev/null | head -n 1)
check "list escapes control characters in names" test "$(status_of "$cli" list "$odd_archive")" = 0
check "an escape as \x1b" grep -qF $'\tesc\\x1b[31mred' "$work/out"
check "a tab as \x09" grep -qF $'\ttab\\x09here' "$work/out"
check "and never raw" bash -c '! grep -q $'"'"'\e'"'"' "$1"' _ "$work/out"
check "backup -v escapes them in the report" \
    bash -c '"$1" backup -v --source "$2" --dest "$3" | grep -q "esc\\\\x1b\[31mred"' _ "$cli" "$odd/Src" "$work/odd-dest"
check "restore -v names the files escaped" test "$(status_of "$cli" restore -v "$odd_archive" "$work/odd-restored")" = 0
check "with the escape written out" bash -c 'grep -q "esc\\\\x1b" "$1" && ! grep -q $'"'"'\e'"'"' "$1"' _ "$work/out"
check "verify says what it checked" test "$(status_of "$cli" verify "$odd_archive")" = 0
check "in those words" grep -q ': all 2 files match their checksums$' "$work/out"

# list --json: one object a line, for scripts.
check "list --json exits 0" test "$(status_of "$cli" list --json "$odd_archive")" = 0
check "list --json gives one valid JSON object a line with every field" python3 -c '
import json, re, sys
iso = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$")
rows = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
names = sorted(row["name"] for row in rows)
assert names == ["esc\x1b[31mred", "tab\there"], names
for row in rows:
    assert row["size"] == 1 and row["stored"] == 1 and row["method"] == 0, row
    assert all(iso.match(row[key]) for key in ("created", "accessed", "modified")), row
' "$work/out"
TZ=Asia/Tokyo "$cli" list --json "$archive" | grep 'main.cpp' >"$work/json-time"
check "with local times and their offset" grep -q '"modified":"2001-02-03T[0-9:]*+09:00"' "$work/json-time"

# A name the archive cannot record is passed over with --skip-unreadable: the
# run completes with exit status 3 and deletes no old archive. (These two
# checks need the archive walk that honours --skip-unreadable.)
skip="$work/skip"
mkdir -p "$skip/Src" "$skip/dest/Src"
printf 'ok' >"$skip/Src/good.txt"
printf 'no' >"$skip/Src/back\slash.txt"
touch "$skip/dest/Src/010101 000000.bck"
check "a name the archive cannot record fails the run" \
    test "$(status_of "$cli" backup --source "$skip/Src" --dest "$skip/dest" --keep-days 0)" = 1
check "--skip-unreadable passes over it with exit status 3" \
    test "$(status_of "$cli" backup --skip-unreadable --source "$skip/Src" --dest "$skip/dest" --keep-days 0)" = 3
check "and deletes no old archive" test -e "$skip/dest/Src/010101 000000.bck"

# Signals cancel a run cleanly: a file that cannot be opened keeps the run in
# its retries until the signal comes. Opening it must fail, so as root the run
# is made as nobody.
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
chmod 755 "$work"
for signal in INT:130 TERM:143 HUP:129; do
    sig="$work/sig-${signal%%:*}"
    mkdir -p "$sig/Src" "$sig/dest"
    printf 'x' >"$sig/Src/a.txt"
    printf 'locked' >"$sig/Src/locked.txt"
    chmod 000 "$sig/Src/locked.txt"
    chmod 777 "$sig/dest"
    "${as_user[@]}" "$cli" backup --source "$sig/Src" --dest "$sig/dest" --retry-seconds 30 \
        >"$work/out" 2>"$work/err" </dev/null &
    pid=$!
    sleep 2
    kill -"${signal%%:*}" "$pid"
    wait "$pid"
    status=$?
    check "SIG${signal%%:*} cancels with exit status ${signal##*:}" test "$status" = "${signal##*:}"
    check "and says so" grep -qx 'sorvane-cli: cancelled' "$work/err"
    check "and leaves no archive, not even a temporary one" test -z "$(find "$sig/dest" -type f)"
done

# A restore never reverts newer work unasked: a file written after the
# archive's copy is replaced only with --overwrite; an older one that differs is.
over="$work/over"
"$cli" restore "$archive" "$over" >/dev/null 2>&1
printf 'edited after the backup\n' >"$over/main.cpp"
rm "$over/sub/data.bin"
check "restore over a newer file exits 1" test "$(status_of "$cli" restore "$archive" "$over")" = 1
check "and names it" grep -qx '  main.cpp' "$work/err"
check "and restores nothing" \
    bash -c 'grep -qx "edited after the backup" "$1/main.cpp" && test ! -e "$1/sub/data.bin"' _ "$over"
check "restore --overwrite exits 0" test "$(status_of "$cli" restore --overwrite "$archive" "$over")" = 0
check "and replaces it with the archive's copy" cmp -s "$src/main.cpp" "$over/main.cpp"
printf 'an older copy\n' >"$over/main.cpp"
touch -d '2000-01-01' "$over/main.cpp"
check "a different file older than the archive's copy is replaced without asking" \
    test "$(status_of "$cli" restore "$archive" "$over")" = 0
check "with the archive's copy" cmp -s "$src/main.cpp" "$over/main.cpp"

# A file cut while it is read is stored at its first length, zero-filled, but
# the run is incomplete: exit status 3, the file named, no old archive deleted.
cut="$work/cut"
mkdir -p "$cut/Src" "$cut/dest/Src"
head -c 64000000 /dev/zero | tr '\0' 'a' >"$cut/Src/big.bin"
touch "$cut/dest/Src/010101 000000.bck"
check "a file cut while it is read gives exit status 3" test "$(status_of python3 "$(dirname "$0")/cut_on_first_read.py" \
    "$cut/Src/big.bin" 1000 "$cli" backup --source "$cut/Src" --dest "$cut/dest" --keep-days 0)" = 3
check "and names it" grep -qx '  big.bin' "$work/err"
check "and the report does not say the run ended normally" grep -q '不完全終了' "$work/out"
check "and deletes no old archive" test -e "$cut/dest/Src/010101 000000.bck"
rm -rf "$cut"

# list and verify stop at a signal: an archive of many records takes a while.
python3 -c '
import struct, sys
record = lambda i: b"\x01" + b"d\\f%07d" % i + b"\x00" + struct.pack("<i", 1) + struct.pack("<QQQ", *[130000000000000000] * 3) + b"\x00" + struct.pack("<i", 1) + b"x"
open(sys.argv[1], "wb").write(b"".join(record(i) for i in range(400000)) + b"\x00")
' "$work/many.bck"
for command in list verify; do
    "$cli" "$command" "$work/many.bck" >/dev/null 2>"$work/err" &
    pid=$!
    sleep 0.5
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    check "SIGTERM stops $command with exit status 143" test "$status" = 143
    check "and $command says so" grep -qx 'sorvane-cli: cancelled' "$work/err"
done

# A full disk (here a file size limit) fails the run with the system's reason,
# naming the hidden file that failed.
full="$work/full"
mkdir -p "$full/Src" "$full/dest"
head -c 300000 /dev/urandom >"$full/Src/big.bin"
check "a write past the file size limit fails" \
    test "$(status_of bash -c 'trap "" XFSZ; ulimit -f 100; exec "$@"' _ "$cli" backup --source "$full/Src" --dest "$full/dest")" = 1
check "and gives the system's reason" grep -q 'File too large' "$work/err"
check "and names the hidden file, not an archive" grep -q "失敗ファイル＝'$full/dest/Src/\.[0-9]\{6\} [0-9]\{6\}\.bck\." "$work/err"
check "and leaves nothing" test -z "$(find "$full/dest" -type f)"

check "the root is a source folder that exists" \
    test "$(status_of "$cli" backup --source / --dest "$work/no-such-dest")" = 1
check "so the destination is what is missing" grep -q 'バックアップ先格納親ディレクトリが存在しません' "$work/err"

# Checksums: every archive carries one per file after its end byte; verify and
# restore check them, and an archive without them reads as before.
sums="$work/sums"
mkdir -p "$sums/Src/sub" "$sums/dest"
printf 'first file\n' >"$sums/Src/a.txt"
printf 'second file\n' >"$sums/Src/sub/b.txt"
check "backup --verify exits 0" test "$(status_of "$cli" backup --verify --source "$sums/Src" --dest "$sums/dest")" = 0
check "and says the files matched" grep -q '検証： 2個のファイルがチェックサムと一致しました' "$work/out"
good=$(ls "$sums/dest/Src/"*.bck | head -n 1)
check "list --json gives each file's checksum" bash -c '"$1" list --json "$2" | grep -q "\"xxh128\":\"[0-9a-f]\{32\}\""' _ "$cli" "$good"
python3 -c '
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.index(b"first file")
data[at] ^= 1                                   # one flipped bit in a stored record
open(sys.argv[2], "wb").write(data)
data[at] ^= 1
data[-20] ^= 1                                  # one flipped bit in the trailer itself
open(sys.argv[3], "wb").write(data)
end = int.from_bytes(data[-8:], "little")
open(sys.argv[4], "wb").write(data[:len(data) - end])   # no trailer: as written elsewhere
' "$good" "$sums/flipped.bck" "$sums/trailer.bck" "$sums/plain.bck"
check "verify of a changed byte exits 1" test "$(status_of "$cli" verify "$sums/flipped.bck")" = 1
check "and names the file" grep -q 'a.txt.*チェックサムと一致しません' "$work/err"
check "restore of it exits 1" test "$(status_of "$cli" restore "$sums/flipped.bck" "$sums/r1")" = 1
check "and restores the others but never the changed file" \
    bash -c 'test -f "$1/sub/b.txt" && test ! -e "$1/a.txt"' _ "$sums/r1"
check "verify of a damaged trailer exits 1" test "$(status_of "$cli" verify "$sums/trailer.bck")" = 1
check "and says the files can still be restored" grep -q 'checksum trailer is damaged.*can still be restored' "$work/err"
check "restore of it exits 0" test "$(status_of "$cli" restore "$sums/trailer.bck" "$sums/r2")" = 0
check "and says once that nothing was proven" test "$(grep -c 'チェックサムが壊れているため' "$work/out")" = 1
check "an archive without checksums verifies as before" test "$(status_of "$cli" verify "$sums/plain.bck")" = 0
check "and says it has none" grep -q ': 2 files; no checksums: structure and packed streams read to the end$' "$work/out"
check "and restores" test "$(status_of "$cli" restore "$sums/plain.bck" "$sums/r3")" = 0

# A settings file that cannot be read to its end is reported once.
printf '[TOP] {\r\n [History] {\r\n  [a] { <Dest> "x" }\r\n  [a] { <Dest> "y" }\r\n }\r\n}\r\n' >"$work/dup.cfg"
check "sets with a faulty settings file still exits 0" test "$(status_of "$cli" sets --config "$work/dup.cfg")" = 0
check "and says once that the file cannot be read to its end" \
    test "$(grep -c 'cannot be read to its end' "$work/err")" = 1
check "and uses the set before the fault, nothing else" test "$(cut -f1 "$work/out")" = a
check "and never writes the file or a copy" test ! -e "$work/dup.cfg.bak"

# A settings file cut short runs no set: the cut took the set's own age limit,
# whose default of 3 days would delete the archive that -1 keeps. A list still
# shows the sets read, with a warning.
cut_settings_checks() {
    local cutdir="$work/cut" kind
    mkdir -p "$cutdir/Src" "$cutdir/dest/Src"
    printf 'x' >"$cutdir/Src/a.txt"
    touch "$cutdir/dest/Src/010101 000000.bck"
    local set="  [keep] { <Dest> \"$cutdir/dest\" <Source> \"$cutdir/Src\" <IMask> \"*.*\""
    printf '[TOP] {\r\n [History] {\r\n%s <Time>' "$set" >"$cutdir/element.cfg"
    printf '[TOP] {\r\n [History] {\r\n%s <Time> "-1" <EMask> "*.ob' "$set" >"$cutdir/text.cfg"
    for kind in element:"an element" text:"a quoted text"; do
        local cfg="$cutdir/${kind%%:*}.cfg" where=${kind#*:}
        check "backup-all from a settings file cut inside $where exits 2" \
            test "$(status_of "$cli" backup-all --config "$cfg")" = 2
        check "and names the file and where it ends" grep -qF "the settings file '$cfg' ends inside $where" "$work/err"
        check "backup --set from it exits 2" test "$(status_of "$cli" backup --set keep --config "$cfg")" = 2
        check "and says why" grep -qF "'$cfg' ends inside $where; it was cut short, so no set is run" "$work/err"
        check "sets from it exits 0" test "$(status_of "$cli" sets --config "$cfg")" = 0
        check "and lists the set" test "$(cut -f1 "$work/out")" = keep
        check "with a warning" grep -qF "warning: the settings file '$cfg' ends inside $where" "$work/err"
    done
    check "nothing was deleted or written" test "$(ls "$cutdir/dest/Src")" = "010101 000000.bck"
    check "and no copy of the cut file was made" test -z "$(find "$cutdir" -maxdepth 1 -name "*.bak*")"
}
cut_settings_checks

# Repeat backups: the file index of a set folder lives in the user's cache,
# private; a repeat backup that copies unchanged files unopened writes the
# archive a backup that reads every file (--reread) writes.
repeat="$work/repeat"
mkdir -p "$repeat/Src/sub" "$repeat/dest"
for i in 1 2 3; do printf 'line %s\n%.0s' $i {1..300} >"$repeat/Src/sub/f$i.txt"; done
touch -d '2020-01-01 00:00:00' "$repeat/Src/sub/"*
indexes() { find "$XDG_CACHE_HOME/sorvane" -name '*.index' | wc -l; }
before=$(indexes)
# The index trusts only files that had not changed for a while before its run.
sleep 2.1
check "a first backup exits 0" test "$(status_of "$cli" backup --source "$repeat/Src" --dest "$repeat/dest" --compress 3)" = 0
check "and leaves a file index in the cache" test "$(indexes)" = $((before + 1))
check "readable by its owner only" test "$(stat -c %a "$XDG_CACHE_HOME/sorvane")" = 700
check "a repeat backup exits 0" test "$(status_of "$cli" backup --source "$repeat/Src" --dest "$repeat/dest" --compress 3)" = 0
repeated=$(ls "$repeat/dest/Src/"*.bck | tail -n 1)
sleep 1
check "backup --reread exits 0" test "$(status_of "$cli" backup --reread --source "$repeat/Src" --dest "$repeat/dest" --compress 3)" = 0
reread=$(ls "$repeat/dest/Src/"*.bck | tail -n 1)
check "and writes the archive the repeat backup wrote" cmp -s "$repeated" "$reread"

# find: a file's versions in every archive of the set folder, newest first,
# each told apart from the next newer one.
printf 'more\n' >>"$repeat/Src/sub/f1.txt"
check "a backup after a change exits 0" test "$(status_of "$cli" backup --source "$repeat/Src" --dest "$repeat/dest" --compress 3)" = 0
check "find of a file exits 0" test "$(status_of "$cli" find "$repeat/dest/Src" sub/f1.txt)" = 0
check "and lists its four versions, the change against the next newer in the fifth column" \
    bash -c 'cut -f5,6 "$1" | tr "\t\n" ": " | grep -qx "newest:sub/f1.txt changed:sub/f1.txt same:sub/f1.txt same:sub/f1.txt "' \
    _ "$work/out"
check "newest first, by the archives' own names" bash -c 'cut -f1 "$1" | sort -r | cmp -s - <(cut -f1 "$1")' _ "$work/out"
check "find of a folder lists every file below it" \
    bash -c '"$1" find "$2" sub/ | cut -f6 | sort -u | tr "\n" " " | grep -qx "sub/f1.txt sub/f2.txt sub/f3.txt "' _ "$cli" "$repeat/dest/Src"
check "find of a mask takes the files' own names" test "$("$cli" find "$repeat/dest/Src" 'f2.*' | wc -l)" = 4
check "find --json gives the change and the checksum" \
    bash -c '"$1" find --json "$2" sub/f1.txt | sed -n 2p | grep -q "\"change\":\"changed\".*\"xxh128\":\"[0-9a-f]\{32\}\""' _ "$cli" "$repeat/dest/Src"
check "restore --only takes a folder's path" bash -c '"$1" restore --only sub/ "$2" "$3" >/dev/null &&
    test -f "$3/sub/f2.txt" && test "$(find "$3" -type f | wc -l)" = 3' _ "$cli" "$(ls "$repeat/dest/Src/"*.bck | tail -n 1)" "$work/only-path"
check "and a file's path beside a mask" bash -c '"$1" restore --only "sub/f1.txt;f3.*" "$2" "$3" >/dev/null &&
    test "$(cd "$3" && find . -type f | sort | tr "\n" " ")" = "./sub/f1.txt ./sub/f3.txt "' _ "$cli" "$(ls "$repeat/dest/Src/"*.bck | tail -n 1)" "$work/only-file"
printf 'new\n' >"$repeat/Src/sub/f4.txt"
check "a dry run tells the files against the newest archive" bash -c '"$1" backup -n --source "$2" --dest "$3" |
    grep -q "^since the newest archive, [0-9]\{6\} [0-9]\{6\}: 1 new, 0 changed, 3 unchanged (by size and time)$"' \
    _ "$cli" "$repeat/Src" "$repeat/dest"
check "and names the new one" bash -c '"$1" backup -n --source "$2" --dest "$3" | grep -qx "  new: sub/f4.txt"' \
    _ "$cli" "$repeat/Src" "$repeat/dest"
rm "$repeat/Src/sub/f4.txt"
check "find of what no archive holds exits 1" test "$(status_of "$cli" find "$repeat/dest/Src" sub/none.txt)" = 1
check "find with one operand is a usage error" test "$(status_of "$cli" find "$repeat/dest/Src")" = 2

# Volumes: a run past --volume-size continues in X_2.bck, X_3.bck; list, verify,
# restore and find take the first volume's name and follow the rest.
vol="$work/volumes"
mkdir -p "$vol/Big" "$vol/dest"
for i in 1 2 3 4 5; do head -c 3000 /dev/urandom >"$vol/Big/r$i.bin"; done
check "a backup with --volume-size exits 0" test "$(status_of "$cli" backup --source "$vol/Big" --dest "$vol/dest" \
    --compress 3 --volume-size 4K --keep-days -1)" = 0
first=$(ls "$vol/dest/Big/"*.bck | grep -v '_[0-9]*\.bck$')
check "and writes volumes after the first" test "$(ls "$vol/dest/Big/" | grep -c '_[0-9]*\.bck$')" -ge 2
check "list of the first volume lists the whole run" test "$("$cli" list "$first" | wc -l)" = 5
check "verify of the first volume checks the whole run" test "$(status_of "$cli" verify "$first")" = 0
check "restore of the first volume restores the whole run" bash -c '"$1" restore "$2" "$3" >/dev/null &&
    diff -r "$4" "$3"' _ "$cli" "$first" "$vol/restored" "$vol/Big"
check "find sees the run once" test "$("$cli" find "$vol/dest/Big" r5.bin | wc -l)" = 1
rm "$(dirname "$first")/$(basename "$first" .bck)_2.bck"
check "a missing volume fails the restore" test "$(status_of "$cli" restore "$first" "$vol/partial")" = 1
check "and is named" grep -q '_2.bck' "$work/err"
check "while the other volumes' files are restored" test "$(find "$vol/partial" -type f | wc -l)" -ge 3
check "--volume-size below 1K is a usage error" test "$(status_of "$cli" backup --source "$vol/Big" \
    --dest "$vol/dest" --volume-size 100)" = 2

checks_summary cli
