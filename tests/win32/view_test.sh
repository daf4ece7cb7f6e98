#!/usr/bin/env bash
# zlm.exe view under Wine on a private Xvfb, in a fresh private prefix:
#   1. it opens a window titled after the file and draws the system in it
#      (a red sun on a black sky);
#   2. saving the file in place, or writing another file and renaming it
#      over it, restarts it with the new system (the sun turns blue, then
#      red, then blue again);
#   3. a file it does not read cleanly shows the check's text instead, and
#      the next save plays again;
#   4. an editor that holds the file locked while writing it is waited for,
#      and one that holds it for long is played once it lets go;
#   5. space pauses, the right arrow runs one tick, r restarts;
#   6. q ends it with status 0;
#   7. a path through a folder named outside every ANSI code page works.
# Every condition is waited for, with a generous limit: the machine may be
# loaded.
# Usage: view_test.sh WINDOWS_BUILD_DIR
# With ZELMORA_KEEP_PICTURES=DIR the screenshots are kept there to look at.
# Prints one line per check and exits 0 only when every check passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/win32
build=$(cd "${1:?usage: view_test.sh WINDOWS_BUILD_DIR}" && pwd)
zlm_exe=$build/tools/zlm/zlm.exe
locked_save=$build/tests/win32/locked_save.exe
patience=60  # seconds for any one condition

passed=0
failed=0
check() {  # check NAME COMMAND...: runs the command, counts and reports the result
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok   $name"
  else failed=$((failed + 1)); echo "FAIL $name"; fi
}
fatal() { echo "view_test: $*" >&2; exit 1; }

[ -f "$zlm_exe" ] || fatal "$zlm_exe is missing (scripts/build-windows makes it)"
[ -f "$locked_save" ] || fatal "$locked_save is missing (scripts/build-windows makes it)"
for tool in wine wineserver Xvfb xdotool xwd python3; do
  command -v "$tool" >/dev/null || fatal "$tool is missing"
done

work=$(mktemp -d /tmp/zelmora-view-test.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
view_pid=""
cleanup() {
  [ -n "$view_pid" ] && kill "$view_pid" 2>/dev/null
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ -n "${ZELMORA_KEEP_PICTURES:-}" ]; then
    mkdir -p "$ZELMORA_KEEP_PICTURES" && cp "$work"/shots/*.png "$ZELMORA_KEEP_PICTURES"/ 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

exec 7>"$work/display"
Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 7>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fatal "Xvfb did not start"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w
[ -d "$WINEPREFIX/drive_c/windows/system32" ] || fatal "wineboot did not make a prefix"

# A sun of the given colour, large, shining and locked in the middle, and a
# small green planet; no stars, axes or plane, so that only the bodies and the status
# text light pixels. The settings of a fresh prefix play a system for
# thousands of frames, longer than this test.
system() {  # system R,G,B
  printf 'Simulation Settings\r\n\tTimestep\t0.01\r\n\tAnimationSpeed\t2\r\n\r\n'
  printf 'Environment Settings\r\n\tStarsNumber\t0\r\n\tStarsDisplay\t0\r\n\tAxesDisplay\t0\r\n\tAxesLabelsDisplay\t0\r\n\r\n'
  printf 'View Controls\r\n\tViewPosition\t0,-0.5,12\r\n\r\nSolar Plane\r\n\tDisplay\t0\r\n\r\n'
  printf 'Planet\r\n\tName\t"Sun"\r\n\tMass\t10\r\n\tRadius\t1.5\r\n\tLocked\t1\r\n\tLightSource\t1\r\n\tColor\t%s\r\n\r\n' "$1"
  printf 'Planet\r\n\tName\t"Moon"\r\n\tMass\t0.01\r\n\tRadius\t0.3\r\n\tPosition\t4,0,0\r\n\tVelocity\t0,1.58,0\r\n'
}
red=255,30,30
blue=40,60,255

mkdir -p "$work/files" "$work/shots"
cd "$work/files" || fatal "no work folder"
system "$red" >a.zlm

# Saving as editors do: in place (the same file truncated and written again)
# or to another file in the folder that is then renamed over it.
save_in_place() { system "$1" >a.zlm.text && cat a.zlm.text >a.zlm && rm -f a.zlm.text; }
save_by_rename() { system "$1" >".a.zlm.swp" && mv -f ".a.zlm.swp" a.zlm; }

wine "$zlm_exe" view a.zlm >"$work/stdout" 2>"$work/stderr" </dev/null &
view_pid=$!

# waits up to $patience seconds for a command to succeed
wait_for() {
  local end=$((SECONDS + patience))
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.2
  done
}
window=""
title='^zlm view: a\.zlm$'
find_window() { window=$(xdotool search --name "$title" 2>/dev/null | head -n 1) && [ -n "$window" ]; }
told() {  # told TEXT [TIMES]: standard error has TIMES lines containing TEXT
  [ "$(tr -d '\r' <"$work/stderr" | grep -cF -- "$1")" -ge "${2:-1}" ]
}
# restarted N: the view has said "saved: restarted a.zlm" N times, waited
# for, and not once more: a save that restarts it twice fails here.
restarted() {
  wait_for told "saved: restarted a.zlm" "$1" &&
    [ "$(tr -d '\r' <"$work/stderr" | grep -cF -- "saved: restarted a.zlm")" -eq "$1" ]
}
told_line() {  # told_line LINE: standard error has this whole line
  tr -d '\r' <"$work/stderr" | grep -qxF -- "$1"
}
shots=0
counts=""
shoot() {  # takes a screenshot of the window, sets $counts to "red=N blue=N lit=N"
  local x y w h
  eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/g_&/p')"
  x=${g_X:-0} y=${g_Y:-0} w=${g_WIDTH:-0} h=${g_HEIGHT:-0}
  shots=$((shots + 1))
  xwd -root -silent >"$work/shot.xwd" 2>/dev/null || return 1
  counts=$(python3 "$here/view_pixels.py" "$work/shot.xwd" "$x" "$y" $((x + w)) $((y + h)) \
    --png "$work/shots/view-$(printf %02d $shots)-$1.png")
}
value() { sed -E "s/.*$1=([0-9]+).*/\\1/" <<<"$counts"; }
# shows COLOUR NAME: the window shows a sun of that colour (thousands of its
# pixels) and almost none of the other.
shows() {
  local other=blue
  [ "$1" = blue ] && other=red
  shoot "$2" && [ "$(value "$1")" -gt 3000 ] && [ "$(value "$other")" -lt 100 ]
}
shows_text() {  # the check's text on black: some lit pixels, no sun
  shoot "$1" && [ "$(value lit)" -gt 300 ] && [ "$(value red)" -lt 100 ] && [ "$(value blue)" -lt 100 ]
}
say() { echo "     $*"; }
not() { ! "$@"; }

# 1. The window and the system in it.
check "zlm.exe view opens a window titled \"zlm view: a.zlm\"" wait_for find_window
[ -n "$window" ] || { tr -d '\r' <"$work/stderr" | head -n 20; fatal "no window: nothing more to check"; }
check "it plays the file" wait_for told "zlm view: playing a.zlm"
check "the window shows the red sun" wait_for shows red first
say "$counts"

# 2. Saves: in place, by rename, by rename again, in place again.
saves=0
for step in "in_place blue" "by_rename red" "by_rename blue" "in_place red"; do
  read -r how colour <<<"$step"
  "save_$how" "${!colour}"
  saves=$((saves + 1))
  check "a save ${how//_/ } restarts it once ($saves)" restarted "$saves"
  check "and the window shows the $colour sun" wait_for shows "$colour" "save-$saves-$how"
  say "$counts"
done

# Another file of the folder is not the system: saving it restarts nothing,
# as seen once the view has answered the save of a.zlm that follows it.
system "$blue" >other.zlm

# 3. A typo: the check's text, then a save that mends it.
system "$blue" | sed 's/\tMass\t10/\tMas\t10/' >a.zlm.text && cat a.zlm.text >a.zlm && rm -f a.zlm.text
check "a file with a typo is not played" \
  wait_for told "a.zlm: not played: lines not read as written; waiting for the next save"
check "saving another file of the folder restarts nothing" restarted "$saves"
check "the window shows the check's text instead of the sun" wait_for shows_text typo
say "$counts"
save_by_rename "$blue"
saves=$((saves + 1))
check "the mended file plays again, restarted once" restarted "$saves"
check "and the window shows the blue sun" wait_for shows blue mended
say "$counts"

# 4. An editor that keeps the file to itself while it writes (truncated, half
# written, 0.8 s, the rest, 0.8 s, closed): the view waits for it instead of
# saying that the file cannot be opened, and then plays the whole new file.
system "$red" >locked.text
wine "$locked_save" a.zlm locked.text 800 </dev/null
check "a save that locks the file while writing is made" test $? = 0
saves=$((saves + 1))
check "the view restarts once, when the file is closed" restarted "$saves"
check "without saying that it could not be opened" not told "cannot open"
check "and the window shows the red sun" wait_for shows red locked
say "$counts"
# Held for longer (about 7 s): after a few seconds the view says it cannot
# open the file, and still plays it once it is closed.
system "$blue" >locked.text
wine "$locked_save" a.zlm locked.text 3500 </dev/null &
locker=$!
check "a file held locked for long is said to be unopenable" \
  wait_for told "a.zlm: not played: cannot open a.zlm"
wait "$locker"
check "and the locking save is made" test $? = 0
saves=$((saves + 1))
check "the view restarts once, when the file is closed" restarted "$saves"
check "and the window shows the blue sun" wait_for shows blue locked-long
say "$counts"

# 5. Keys, typed into the focused window.
key() { xdotool windowfocus --sync "$window" >/dev/null 2>&1; xdotool key --clearmodifiers "$1"; }
key space
check "space pauses" wait_for told "zlm view: paused at step "
step=$(tr -d '\r' <"$work/stderr" | sed -n 's/^zlm view: paused at step \([0-9]*\)$/\1/p' | tail -n 1)
key Right
check "the right arrow runs one tick: step $((${step:-0} + 2))" wait_for told_line "zlm view: step $((${step:-0} + 2))"
key r
check "r restarts" wait_for told "zlm view: restarted a.zlm"
key Right
check "at step 0: the right arrow runs it to step 2" wait_for told_line "zlm view: step 2"
key space
check "space resumes" wait_for told "zlm view: resumed"

# 6. q ends it, status 0.
key q
ended() { ! kill -0 "$view_pid" 2>/dev/null; }
check "q ends zlm.exe view" wait_for ended
wait "$view_pid"
status=$?
view_pid=""
check "with status 0 (got $status)" test "$status" = 0

echo "     what zlm.exe view told:"
tr -d '\r' <"$work/stderr" | grep '^zlm view:' | sed 's/^/       /'

# 7. A file in a folder whose name lies outside every ANSI code page, named
#    with a backslash: it plays, a save by rename restarts it, q ends it.
folder="Łukasz 星系"
mkdir -p "$folder"
system "$red" >"$folder/8 星.zlm"
wine "$zlm_exe" view "$folder\\8 星.zlm" >"$work/stdout" 2>"$work/stderr" </dev/null &
view_pid=$!
title='^zlm view: 8 星\.zlm$'
window=""
check "a file named \"$folder\\8 星.zlm\" opens a window titled after it" wait_for find_window
check "and plays" wait_for told "zlm view: playing $folder\\8 星.zlm"
check "the window shows the red sun" wait_for shows red unicode
system "$blue" >"$folder/8 星.zlm.new" && mv -f "$folder/8 星.zlm.new" "$folder/8 星.zlm"
check "a save by rename restarts it" wait_for told "zlm view: saved: restarted $folder\\8 星.zlm"
check "and the window shows the blue sun" wait_for shows blue unicode-saved
key q
check "q ends it" wait_for ended
wait "$view_pid"
status=$?
view_pid=""
check "with status 0 (got $status)" test "$status" = 0
echo "view_test: $passed passed, $failed failed"
[ "$failed" = 0 ]
