#!/usr/bin/env bash
# End-to-end checks of the notification-area icon and the one-shot start on a
# real X server: Xvfb with trayer as the system tray, and no session bus, so
# the icon is an XEmbed window.
#   - checking "自動バックアップ" and answering Yes unmaps the window and docks
#     the icon; a right click opens nothing, a left click opens the menu;
#     "取り出す" maps the window again; Escape closes it and ends the process;
#   - a second start on the same settings brings the window forward and ends;
#     "/Auto" while the window runs exits 1, backing up nothing; alone, it
#     backs up three sets and exits 0.
#   tray_test.sh PATH-TO-sorvane [SCREENSHOT.png]
# Exits 77 (skipped) when Xvfb, trayer or xdotool is missing.
set -uo pipefail
sorvane=$1
screenshot=${2:-}
for tool in Xvfb trayer xdotool xwininfo iconv; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-tray-test-XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/checks.sh"

# A display of its own: Xvfb picks a free number and writes it to fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
exec 3>&-
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
# A sanitizer build reports libdbus's process-long allocation at exit.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" SORVANE_CONFIG="$work/sorvane.cfg"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

trayer --edge top --align right --widthtype request --height 24 --SetDockType true --transparent false \
    >"$work/trayer.log" 2>&1 &
pids+=($!)

# Three history sets, written as the window writes its settings file.
mkdir -p "$work/dest"
sets=()
for name in alpha beta gamma; do
    mkdir -p "$work/$name"
    printf '%s\n' "$name" >"$work/$name/$name.txt"
    sets+=("[$name] { <Dest> \"$work/dest\" <Source> \"$work/$name\" <IMask> \"*.*\" <Time> \"-1\" <Compress> \"3\" }")
done
{
    printf '[TOP] {\n  [History] {\n    <DestList> "%s"\n    <SourceList> "%s"\n' "$work/dest" "$work/alpha"
    printf '    %s\n' "${sets[@]}"
    printf '  }\n}\n'
} | sed 's/$/\r/' | iconv -f UTF-8 -t CP932 >"$SORVANE_CONFIG"

wait_for() {  # wait_for SECONDS COMMAND...: true once the command succeeds
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}
map_state() { xwininfo -id "$1" 2>/dev/null | sed -n 's/.*Map State: //p'; }
is_viewable() { [[ $(map_state "$1") == IsViewable ]]; }
is_unmapped() { [[ $(map_state "$1") == IsUnMapped ]]; }
# The viewable windows of the program other than the main window, smallest
# first, as "id width height".
program_windows() {
    local id
    for id in $(xdotool search --onlyvisible --class sorvane 2>/dev/null); do
        [[ $id == "$main" ]] && continue
        xwininfo -id "$id" | awk -v id="$id" '/Width:/ {w=$2} /Height:/ {h=$2} END {print id, w, h}'
    done | sort -k2n
}
icon_window() { program_windows | awk '$2 <= 64 && $3 <= 64 {print $1; exit}'; }
menu_window() { program_windows | awk '$2 > 64 || $3 > 64 {print $1; exit}'; }
found() { [[ -n $("$@") ]]; }

"$sorvane" >"$work/window.out" 2>&1 &
window_pid=$!
pids+=("$window_pid")
main=""
find_main() { main=$(xdotool search --onlyvisible --name 'SORVANE V5.0' 2>/dev/null | head -n 1); [[ -n $main ]]; }
check "the window appears" wait_for 20 find_main

# Check "自動バックアップ" (bottom panel at y 275, the box at 60,44) and answer Yes.
xdotool mousemove --window "$main" 70 329 click 1
question=""
find_question() { question=$(xdotool search --onlyvisible --name '自動バックアップタスクバー挿入の有無' 2>/dev/null | head -n 1); [[ -n $question ]]; }
check "checking the box asks about the notification area" wait_for 10 find_question
[[ -n $question ]] && xdotool windowfocus --sync "$question" key --clearmodifiers Return
check "the window is unmapped" wait_for 10 is_unmapped "$main"
check "the icon window appears" wait_for 10 found icon_window
icon=$(icon_window)

if [[ -n $icon ]]; then
    xdotool mousemove --window "$icon" 8 8 click 3
    sleep 1
    check "a right click opens nothing" test -z "$(menu_window)"
    xdotool mousemove --window "$icon" 12 21 click 1
    check "a left click shows the menu" wait_for 10 found menu_window
    menu=$(menu_window)
    if [[ -n $screenshot && -n $menu ]]; then
        sleep 0.5
        import -window root -crop 240x100+560+0 "$screenshot"
    fi
    # The first item, "取り出す".
    [[ -n $menu ]] && xdotool mousemove --window "$menu" 20 12 click 1
    check "取り出す maps the window again" wait_for 10 is_viewable "$main"
    check "the icon is gone" wait_for 10 bash -c "! xwininfo -id $icon 2>/dev/null | grep -q IsViewable"
fi

"$sorvane" /Auto >"$work/second.out" 2>"$work/second.err"
check "/Auto beside a running window exits 1" test $? = 1
check "... says why on stderr" grep -q 'window runs on' "$work/second.err"
check "... and backs up nothing" test -z "$(ls -A "$work/dest")"

"$sorvane" >"$work/third.out" 2>"$work/third.err"
check "a second sorvane on the same settings exits 0" test $? = 0
check "... after bringing the running window forward" grep -q 'brought forward' "$work/third.err"
check "... which is still the only one" test "$(xdotool search --onlyvisible --name 'SORVANE V5.0' | wc -l)" = 1

xdotool windowfocus --sync "$main" key Escape 2>/dev/null
ended() { ! kill -0 "$window_pid" 2>/dev/null; }
check "closing the window ends the process" wait_for 10 ended
wait "$window_pid"
check "... with status 0" test $? = 0

timeout 60 "$sorvane" /Auto >"$work/auto.out" 2>"$work/auto.err"
status=$?
check "/Auto exits 0" test "$status" = 0
for name in alpha beta gamma; do
    check "/Auto wrote the archive of $name" test "$(ls "$work/dest/$name" 2>/dev/null | grep -c '\.bck$')" = 1
done
# A set whose source is gone: its box waits for an answer, then the process
# ends with status 1 and names the set.
rm -rf "$work/beta" "$work/dest"/*
timeout 60 "$sorvane" /Auto >"$work/failing.out" 2>"$work/failing.err" &
failing_pid=$!
error_box=""
find_error_box() { error_box=$(xdotool search --onlyvisible --name '項目入力エラー' 2>/dev/null | head -n 1); [[ -n $error_box ]]; }
check "a failing set under /Auto shows its box" wait_for 30 find_error_box
[[ -n $error_box ]] && xdotool windowfocus --sync "$error_box" key --clearmodifiers Return
wait "$failing_pid"
check "/Auto with a failing set exits 1" test $? = 1
check "... names the set on stderr" grep -q 'history set "beta" failed' "$work/failing.err"
check "... and backs up the others" test "$(ls "$work/dest/alpha" "$work/dest/gamma" 2>/dev/null | grep -c '\.bck$')" = 2
[[ $failed -gt 0 ]] && cat "$work/window.out" "$work/auto.err" "$work/failing.err" >&2

checks_summary tray
