#!/usr/bin/env bash
# End-to-end checks of sorvane-cli as a script would use it: exit statuses,
# the archive's place and name, list output, verify, restore with contents
# and times, and the refusal of paths that Shift-JIS cannot hold.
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

echo "cli: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
