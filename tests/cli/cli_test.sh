#!/usr/bin/env bash
# End-to-end checks of sorvane-cli as a script would use it: exit statuses,
# the archive's place and name, list output, verify, restore with contents
# and times, the refusal of paths that Shift-JIS cannot hold, and the
# history sets of a settings file written here in the window's format.
#   cli_test.sh PATH-TO-sorvane-cli
set -uo pipefail
cli=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-cli-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

check() {  # check NAME CONDITION...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name" >&2
    fi
}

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
check "unknown option is a usage error" test "$(status_of "$cli" backup --source "$src" --dest "$work/dest" --bogus 1)" = 2
check "compression type 5 is a usage error" test "$(status_of "$cli" backup --source "$src" --dest "$work/dest" --compress 5)" = 2
check "a path Shift-JIS cannot hold fails" test "$(status_of "$cli" backup --source "$work/¥" --dest "$work/dest")" = 1
check "and says why" grep -q 'Shift-JIS' "$work/err"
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

echo "cli: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
