#!/usr/bin/env bash
# ZelmoraSetup.exe under Wine, in a fresh private prefix on a private Xvfb:
#   1. a silent install puts the saver, the gallery, the guide and zlm.exe
#      where Windows looks, writes the machine-wide defaults and the
#      Add/Remove Programs entry, and leaves the current screen saver alone;
#   2. the installed saver then plays the gallery (a screenshot with coloured
#      bodies in it);
#   3. the installed zlm.exe gives the same bytes as the Linux zlm for check
#      and normalize on every gallery system;
#   4. a second install keeps a user's settings and an administrator's own
#      value, and /SETSAVER makes Zelmora the current screen saver; the user's
#      setting wins on screen ("No Internet Connection" from an archive
#      server that refuses, no coloured bodies);
#   5. the silent uninstaller removes every installed file and the defaults
#      setup wrote, and keeps the user's settings, cache and own systems.
# Usage: installer_test.sh WINDOWS_BUILD_DIR [LINUX_ZLM]
# Prints one line per check and exits 0 only when every check passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: installer_test.sh WINDOWS_BUILD_DIR [LINUX_ZLM]}" && pwd)
linux_zlm=${2:-$root/build/tools/zlm/zlm}
setup=$build/ZelmoraSetup.exe
here=$(dirname "$0")

passed=0
failed=0
check() {  # check NAME COMMAND...: runs the command, counts and reports the result
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok   $name"
  else failed=$((failed + 1)); echo "FAIL $name"; fi
}
fatal() { echo "installer_test: $*" >&2; exit 1; }

[ -f "$setup" ] || fatal "$setup is missing (packaging/windows/make-packages makes it)"
[ -x "$linux_zlm" ] || fatal "the Linux zlm ($linux_zlm) is missing: build it first or pass its path"
for tool in wine wineserver Xvfb xwd xwininfo xdotool python3; do
  command -v "$tool" >/dev/null || fatal "$tool is missing"
done

work=$(mktemp -d /tmp/zelmora-installer-test.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to the pipe.
exec 7>"$work/display"
Xvfb -displayfd 7 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 7>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fatal "Xvfb did not start"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

wineboot -i >/dev/null 2>&1
wineserver -w
c=$WINEPREFIX/drive_c
[ -d "$c/windows/system32" ] || fatal "wineboot did not make a prefix"

saver_key='HKLM\Software\Quillfen\Zelmora\ScreenSaver'
user_key='HKCU\Software\Quillfen\Zelmora\ScreenSaver'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelmora'
desktop_key='HKCU\Control Panel\Desktop'

# regval KEY NAME: prints a string value's data (64-bit view), or nothing.
regval() {
  wine reg query "$1" /v "$2" /reg:64 2>/dev/null | tr -d '\r' | sed -n "s/^    $2    REG_SZ    //p"
}
regset() { wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f /reg:64 >/dev/null 2>&1; }
is() { [ "$1" = "$2" ] || { echo "     got \"$1\", expected \"$2\""; return 1; }; }
run_wine() { wine "$@" >/dev/null 2>&1; local rc=$?; wineserver -w; return $rc; }

# watch_saver EXPECT: starts the installed saver full screen and takes the
# screen once a second (from 3 s after its window appears, for up to 30 s)
# until `EXPECT LIT COLOURED` holds; then ends the saver with a key. Prints
# the last picture's figures (width height lit coloured colours) and fails
# when the expectation never held.
watch_saver() {
  wine 'C:\windows\system32\Zelmora.scr' /s >/dev/null 2>&1 &
  local saver=$! found="" met="" figures="" _
  for _ in $(seq 60); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Screen Saver"' && { found=1; break; }
    sleep 0.5
  done
  if [ -n "$found" ]; then
    sleep 3
    for _ in $(seq 30); do
      xwd -root -silent >"$work/screen.xwd" 2>/dev/null
      figures=$(python3 "$here/xwd_picture.py" stats "$work/screen.xwd") || figures="0 0 0 0 0"
      local lit coloured
      read -r _ _ lit coloured _ <<<"$figures"
      "$1" "$lit" "$coloured" && { met=1; break; }
      sleep 1
    done
  fi
  xdotool key space >/dev/null 2>&1
  for _ in $(seq 20); do kill -0 "$saver" 2>/dev/null || break; sleep 0.5; done
  kill "$saver" 2>/dev/null
  wineserver -w
  [ -n "$found" ] || { echo "     the saver window did not appear"; return 1; }
  echo "     screen: $figures (width height lit coloured colours)"
  [ -n "$met" ]
}

gallery=("$root"/systems/*.zlm)
prog=$c/Program\ Files/Zelmora

echo "== silent install in a fresh prefix"
check "setup /S exits 0" run_wine "$setup" /S
check "Zelmora.scr in the 64-bit system folder" test -s "$c/windows/system32/Zelmora.scr"
check "no Zelmora.scr in the 32-bit system folder" test ! -e "$c/windows/syswow64/Zelmora.scr"
all_gallery() {
  local f bad=0
  for f in "${gallery[@]}"; do
    cmp -s "$f" "$prog/systems/$(basename "$f")" || { echo "     $(basename "$f") missing or not as in systems/"; bad=1; }
  done
  return $bad
}
check "every gallery system under Program Files\\Zelmora\\systems" all_gallery
check "format guide installed" cmp -s "$root/docs/format.md" "$prog/format.md"
check "zlm.exe installed" test -f "$prog/zlm.exe"
check "HKLM Directory is the gallery folder with its final \\" \
  is "$(regval "$saver_key" Directory)" 'C:\Program Files\Zelmora\systems\'
check "HKLM DownloadFromWeb is false" is "$(regval "$saver_key" DownloadFromWeb)" false
check "Add/Remove Programs entry" is "$(regval "$uninstall_key" UninstallString)" '"C:\Program Files\Zelmora\Uninstall.exe"'
check "nothing written for the user" test -z "$(regval "$user_key" Directory)$(regval "$user_key" DownloadFromWeb)"
check "a silent install leaves the current screen saver alone" test -z "$(regval "$desktop_key" SCRNSAVE.EXE)"

echo "== the installed saver plays the gallery"
# Lit, coloured bodies: not a black screen, not stars and grey text alone.
shows_system() { [ "$1" -gt 2000 ] && [ "$2" -gt 100 ]; }
# Stars, axes and the status line, but no system: nothing coloured.
shows_no_system() { [ "$1" -gt 200 ] && [ "$2" -lt 20 ]; }
check "screenshot shows a gallery system" watch_saver shows_system

echo "== zlm.exe gives the Linux zlm's bytes"
# same_output COMMAND [OPTION...]: zlm.exe and the Linux zlm on every gallery
# system give the same bytes and the same exit status. With FILTER set, both
# outputs pass through that sed script first.
same_output() {
  local f name bad=0
  for f in "${gallery[@]}"; do
    name=$(basename "$f")
    cp "$f" "$work/$name"
    "$linux_zlm" "$1" "$work/$name" "${@:2}" >"$work/linux.out" 2>/dev/null
    local linux_rc=$?
    wine "$prog/zlm.exe" "$1" "Z:$work/$name" "${@:2}" >"$work/windows.out" 2>"$work/windows.err"
    local windows_rc=$?
    # Both name the file as given; give both the same name to compare.
    sed -i "s|Z:$work/|$work/|g" "$work/windows.out"
    if [ -n "${FILTER:-}" ]; then sed -i "$FILTER" "$work/linux.out" "$work/windows.out"; fi
    if [ $linux_rc -ne $windows_rc ] || ! cmp -s "$work/linux.out" "$work/windows.out"; then
      echo "     $* $name differs (exit $linux_rc on Linux, $windows_rc on Windows)"
      diff "$work/linux.out" "$work/windows.out" | head -n 4 | cut -c1-160 | sed 's/^/     /'
      grep -v -i -E '^[0-9a-f]+:(fixme|err|warn):' "$work/windows.err" | head -n 4 | cut -c1-160 | sed 's/^/     zlm.exe said: /'
      bad=1
    fi
  done
  return $bad
}
check "zlm.exe check matches on the gallery" same_output check
check "zlm.exe normalize matches on the gallery" same_output normalize
# Every body's state, the collisions and the frames recorded are the same;
# the rotating frame's latest angle comes from the C library's acos, which
# rounds differently on Windows now and then, so its digits are left out.
FILTER='s/"angle": [-0-9.e+]*/"angle": _/' \
  check "zlm.exe run --json matches on the gallery (500 steps)" same_output run --steps 500 --json
normalize_to_file() {
  local f=${gallery[0]}
  "$linux_zlm" normalize "$f" -o "$work/linux.zlm" &&
    wine "$prog/zlm.exe" normalize "Z:$f" -o "Z:$work/windows.zlm" >/dev/null 2>&1 &&
    cmp "$work/linux.zlm" "$work/windows.zlm"
}
check "zlm.exe normalize -o writes the same file" normalize_to_file
render_says_so() {
  local message
  message=$(wine "$prog/zlm.exe" render "Z:${gallery[0]}" 2>&1 >/dev/null)
  local rc=$?
  [ $rc -ne 0 ] && is "$(tr -d '\r' <<<"$message")" "zlm render is not available on Windows"
}
check "zlm.exe render says it is not available" render_says_so

echo "== a second install keeps what users and administrators set"
regset "$user_key" DownloadFromWeb true
regset "$user_key" ArchiveServer http://127.0.0.1:9   # refuses at once: "No Internet Connection"
regset "$saver_key" Directory 'C:\Systems\'
check "setup /S /SETSAVER exits 0" run_wine "$setup" /S /SETSAVER
check "the user's DownloadFromWeb stays" is "$(regval "$user_key" DownloadFromWeb)" true
check "the administrator's Directory stays" is "$(regval "$saver_key" Directory)" 'C:\Systems\'
check "/SETSAVER makes Zelmora the current screen saver" \
  is "$(regval "$desktop_key" SCRNSAVE.EXE)" 'C:\windows\system32\Zelmora.scr'
check "the user's setting wins on screen (no system from the archive)" watch_saver shows_no_system

echo "== silent uninstall"
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
cache=$(winepath -u "$appdata" 2>/dev/null)/Zelmora
mkdir -p "$cache" && echo cached >"$cache/09-17-2005.zlm"
echo mine >"$prog/systems/my-own.zlm"
# A system that an older version installed and this one does not, and a line
# that names a file outside the gallery folder, which is never followed.
echo old >"$prog/systems/older-version.zlm"
echo keep >"$prog/keep-me.zlm"
printf 'older-version.zlm\r\n..\\keep-me.zlm\r\n' >>"$prog/gallery-files.txt"
uninstaller() { wine "$prog/Uninstall.exe" /S >/dev/null 2>&1; wineserver -w; }
check "uninstaller /S exits 0" uninstaller
check "Zelmora.scr removed" test ! -e "$c/windows/system32/Zelmora.scr"
installed_gone() {
  local f left=0
  for f in "${gallery[@]}"; do [ -e "$prog/systems/$(basename "$f")" ] && { echo "     left: $f"; left=1; }; done
  for f in zlm.exe format.md Uninstall.exe gallery-files.txt; do [ -e "$prog/$f" ] && { echo "     left: $f"; left=1; }; done
  return $left
}
check "every installed file removed" installed_gone
check "the user's own system stays" test -f "$prog/systems/my-own.zlm"
check "a system an older version installed is removed" test ! -e "$prog/systems/older-version.zlm"
check "a name outside the gallery folder is not followed" test -f "$prog/keep-me.zlm"
check "the archive cache stays" test -f "$cache/09-17-2005.zlm"
check "the user's settings stay" is "$(regval "$user_key" DownloadFromWeb)" true
check "the administrator's Directory stays" is "$(regval "$saver_key" Directory)" 'C:\Systems\'
check "the DownloadFromWeb default setup wrote is removed" test -z "$(regval "$saver_key" DownloadFromWeb)"
check "Add/Remove Programs entry removed" bash -c "! wine reg query '$uninstall_key' /reg:64 >/dev/null 2>&1"

echo "== uninstall of an untouched install leaves nothing"
rm -f "$prog/systems/my-own.zlm" "$prog/keep-me.zlm"
wine reg delete "$saver_key" /v Directory /f /reg:64 >/dev/null 2>&1
check "setup /S exits 0" run_wine "$setup" /S
check "uninstaller /S exits 0" uninstaller
check "no Program Files\\Zelmora folder" test ! -e "$prog"
check "no machine-wide settings key" bash -c "! wine reg query 'HKLM\\Software\\Quillfen' /reg:64 >/dev/null 2>&1"

echo "== the zip"
zip_holds() {
  local zip f
  zip=$(ls "$build"/Zelmora-*-windows.zip 2>/dev/null | head -n 1)
  [ -n "$zip" ] || { echo "     no Zelmora-VERSION-windows.zip"; return 1; }
  mkdir -p "$work/zip" && python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/zip" || return 1
  for f in "${gallery[@]}"; do cmp -s "$f" "$work/zip/Zelmora/systems/$(basename "$f")" || { echo "     $(basename "$f")"; return 1; }; done
  [ "$(ls "$work/zip/Zelmora/systems" | wc -l)" -eq "${#gallery[@]}" ] &&
    [ -s "$work/zip/Zelmora/format.md" ] &&
    [ "$(head -c 2 "$work/zip/Zelmora/Zelmora.scr")" = MZ ]
}
check "the zip holds Zelmora.scr, the format guide and exactly the gallery" zip_holds

echo "== setup with its pages: Enter on each, the saver box left checked"
wine reg delete "$desktop_key" /v SCRNSAVE.EXE /f >/dev/null 2>&1
window_shows() {  # window_shows TITLE: waits up to 20 s for a window of that title
  local _
  for _ in $(seq 40); do xwininfo -root -tree 2>/dev/null | grep -q "\"$1\"" && return 0; sleep 0.5; done
  return 1
}
pages() {
  wine "$setup" >/dev/null 2>&1 &
  local pid=$! _
  window_shows "Zelmora Setup" || { echo "     no setup window"; kill $pid; return 1; }
  sleep 1; xdotool key Return   # welcome: Next
  sleep 1; xdotool key Return   # folder: Install
  for _ in $(seq 40); do [ -f "$prog/Uninstall.exe" ] && break; sleep 0.5; done
  sleep 2; xdotool key Return   # finish: Finish
  for _ in $(seq 40); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
  kill -0 $pid 2>/dev/null && { echo "     setup did not end"; kill $pid; return 1; }
  wineserver -w
}
check "setup runs through its pages" pages
check "the installed files are there" test -f "$c/windows/system32/Zelmora.scr" -a -f "$prog/zlm.exe"
check "the finish page made Zelmora the current screen saver" \
  is "$(regval "$desktop_key" SCRNSAVE.EXE)" 'C:\windows\system32\Zelmora.scr'

echo "installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
