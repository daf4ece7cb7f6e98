#!/usr/bin/env bash
# ZelmoraSetup.exe under Wine, in a fresh private prefix on a private Xvfb:
#   1. a silent install puts the saver, the gallery, the guide and zlm.exe
#      where Windows looks, writes the machine-wide defaults and the
#      Add/Remove Programs entry, and leaves the current screen saver alone;
#   2. the installed saver then plays the gallery (a screenshot with coloured
#      bodies in it);
#   3. the installed zlm.exe gives the same bytes as the Linux zlm for check
#      and normalize on every gallery system;
#   4. a signed upgrade (made here with a throwaway certificate) over a
#      running saver puts the new Zelmora.scr in place and moves the running
#      one aside for deletion at restart; every signed file verifies against
#      that certificate, and the build's own setup is unsigned;
#   5. a second install keeps a user's settings and an administrator's own
#      value, and /SETSAVER makes Zelmora the current screen saver; the user's
#      setting wins on screen over a machine-wide folder that does hold
#      systems (every screenshot for several seconds: "No Internet
#      Connection" from an archive server that refuses, no coloured bodies);
#   6. the silent uninstaller, while the saver runs, leaves no Zelmora.scr
#      listed (the running file waits in PendingFileRenameOperations and is
#      gone after a restart), clears SCRNSAVE.EXE that named it, removes every
#      installed file and the defaults setup wrote, and keeps the user's
#      settings, cache and own systems.
# Usage: installer_test.sh WINDOWS_BUILD_DIR [LINUX_ZLM]
# Prints one line per check and exits 0 only when every check passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: installer_test.sh WINDOWS_BUILD_DIR [LINUX_ZLM]}" && pwd)
linux_zlm=${2:-$root/build/tools/zlm/zlm}
setup=$build/ZelmoraSetup.exe
here=$(dirname "$0")

# check, skip and the counts
source "$root/tests/win32/checks.sh"
fatal() { echo "installer_test: $*" >&2; exit 1; }

[ -f "$setup" ] || fatal "$setup is missing (packaging/windows/make-packages makes it)"
[ -x "$linux_zlm" ] || fatal "the Linux zlm ($linux_zlm) is missing: build it first or pass its path"
for tool in wine wineserver Xvfb xwd xwininfo xdotool python3 openssl osslsigncode x86_64-w64-mingw32-objcopy; do
  command -v "$tool" >/dev/null || fatal "$tool is missing"
done

work=$(mktemp -d /tmp/zelmora-installer-test.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
cleanup() {
  chattr -i "$WINEPREFIX/drive_c/windows/system32/Zelmora.scr" 2>/dev/null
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
run_wine() {
  wine "$@" >/dev/null 2>"$work/wine.err"
  local rc=$?
  wineserver -w
  [ $rc -eq 0 ] || { echo "     exit status $rc"; grep -v -E "^[0-9a-f]+:fixme:|wine32|multiarch|dpkg --add|apt-get install" "$work/wine.err" | head -n 5 | sed "s/^/     /"; }
  return $rc
}

# watch_saver EXPECT [HOLD]: starts the installed saver full screen and takes
# the screen once a second (from 3 s after its window appears, for up to
# 30 s) until `EXPECT LIT COLOURED` holds; with HOLD, it must then go on
# holding on every screenshot for HOLD seconds more, and on 4 at least. Ends the saver with a
# key. Prints the last picture's figures (width height lit coloured colours)
# and fails when the expectation never held, or stopped holding.
watch_saver() {
  wine 'C:\windows\system32\Zelmora.scr' /s >/dev/null 2>&1 &
  local saver=$! found="" met="" figures="" held=0 lit coloured _
  for _ in $(seq 60); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Screen Saver"' && { found=1; break; }
    sleep 0.5
  done
  if [ -n "$found" ]; then
    sleep 3
    for _ in $(seq 30); do
      screen_figures
      read -r _ _ lit coloured _ <<<"$figures"
      "$1" "$lit" "$coloured" && { met=1; break; }
      sleep 1
    done
    if [ -n "$met" ] && [ -n "${2:-}" ]; then
      local end=$((SECONDS + $2))
      while [ $SECONDS -lt $end ] || [ $held -lt 4 ]; do
        sleep 1
        screen_figures
        read -r _ _ lit coloured _ <<<"$figures"
        "$1" "$lit" "$coloured" || { met=""; echo "     stopped holding after $held more screenshots"; break; }
        held=$((held + 1))
      done
    fi
  fi
  xdotool key space >/dev/null 2>&1
  for _ in $(seq 20); do kill -0 "$saver" 2>/dev/null || break; sleep 0.5; done
  kill "$saver" 2>/dev/null
  wineserver -w
  [ -n "$found" ] || { echo "     the saver window did not appear"; return 1; }
  echo "     screen: $figures (width height lit coloured colours)${2:+, held on $held more screenshots}"
  [ -n "$met" ]
}
screen_figures() {  # sets $figures from a screenshot
  xwd -root -silent >"$work/screen.xwd" 2>/dev/null
  figures=$(python3 "$here/xwd_picture.py" stats "$work/screen.xwd") || figures="0 0 0 0 0"
}

# start_saver / stop_saver: the installed saver running full screen, as at
# night (or as the Settings page's preview runs it), while setup works.
saver_pid=""
start_saver() {
  wine 'C:\windows\system32\Zelmora.scr' /s >/dev/null 2>&1 &
  saver_pid=$!
  local _
  for _ in $(seq 60); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Screen Saver"' && return 0
    sleep 0.5
  done
  echo "     the saver window did not appear"
  return 1
}
stop_saver() {
  [ -n "$saver_pid" ] || return 0
  xdotool key space >/dev/null 2>&1
  local _
  for _ in $(seq 20); do kill -0 "$saver_pid" 2>/dev/null || break; sleep 0.5; done
  kill "$saver_pid" 2>/dev/null
  saver_pid=""
  wineserver -w
}
# pending_removals: the files Windows deletes at the next restart (the
# PendingFileRenameOperations pairs whose new name is empty), one a line, as
# Windows paths in lower case.
pending_removals() {
  wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations /reg:64 2>/dev/null |
    tr -d '\r' | sed -n 's/^    PendingFileRenameOperations    REG_MULTI_SZ    //p' |
    python3 -c '
import sys
items = sys.stdin.read().rstrip("\n").split("\\0")
for old, new in zip(items[0::2], items[1::2]):
    if not new and old.startswith("\\??\\"):
        print(old[4:].lower())'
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
# The guide as a web page: the page the converter makes of docs/format.md,
# with CR LF line ends, its tables and its examples' tabs; no Markdown left.
guide_page() {
  /usr/bin/python3 "$root/packaging/windows/guide_page.py" "$root/docs/format.md" "$work/format.html" &&
    cmp -s "$work/format.html" "$prog/format.html" || { echo "     not the page guide_page.py makes"; return 1; }
  local lines crlf
  lines=$(wc -l <"$prog/format.html"); crlf=$(grep -c $'\r$' "$prog/format.html")
  [ "$lines" -gt 100 ] && [ "$lines" -eq "$crlf" ] || { echo "     $crlf of $lines lines end in CR LF"; return 1; }
  grep -q '<h1>Writing Zelmora systems</h1>' "$prog/format.html" &&
    grep -q '<table>' "$prog/format.html" &&
    grep -q $'^\tTimestep\t0.01\r$' "$prog/format.html" &&
    ! grep -q '^```' "$prog/format.html" &&
    [ ! -e "$prog/format.md" ]
}
check "format guide installed as a web page" guide_page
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
# view_test.sh plays a file in the view's window; here the installed
# zlm.exe has the command (a missing file name is a usage error, not an
# unknown command).
view_is_there() {
  local message
  message=$(wine "$prog/zlm.exe" view 2>&1 >/dev/null)
  local rc=$?
  [ $rc -eq 2 ] && is "$(tr -d '\r' <<<"$message" | head -n 1)" "zlm view: no file given"
}
check "the installed zlm.exe has zlm view" view_is_there
# render_test.sh compares the pictures; here the installed zlm.exe draws one.
render_writes_png() {
  wine "$prog/zlm.exe" render "Z:${gallery[0]}" --size 160x120 -o "Z:$work/installed.png" >/dev/null 2>&1 &&
    [ "$(head -c 8 "$work/installed.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]
}
check "the installed zlm.exe render writes a PNG" render_writes_png

echo "== a signed upgrade over a running saver"
# The newer version: the build's Zelmora.scr with a section of its own that
# tells it from the installed one, version 0.1.1, signed with a throwaway
# certificate made here (its password passes through a file).
cert=$work/cert
make_upgrade() {
  mkdir -p "$cert" "$work/upgrade"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Zelmora test signing" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$cert/key.pem" -out "$cert/cert.pem" >/dev/null 2>&1 ||
    { echo "     openssl could not make a certificate"; return 1; }
  echo "pw-$RANDOM$RANDOM-secret" >"$cert/password"
  openssl pkcs12 -export -inkey "$cert/key.pem" -in "$cert/cert.pem" -out "$cert/test.pfx" \
    -passout "file:$cert/password" >/dev/null 2>&1 || { echo "     openssl could not make the PKCS#12 file"; return 1; }
  echo "Zelmora upgrade $$" >"$work/upgrade/marker"
  # The section goes right after the last one of the program as shipped.
  x86_64-w64-mingw32-strip --strip-debug -o "$work/upgrade/stripped.scr" "$build/Zelmora.scr" || return 1
  local size vma end=0
  while read -r size vma; do
    [ $((0x$vma + 0x$size)) -gt $end ] && end=$((0x$vma + 0x$size))
  done < <(x86_64-w64-mingw32-objdump -h "$work/upgrade/stripped.scr" | awk '$1 ~ /^[0-9]+$/ { print $3, $4 }')
  x86_64-w64-mingw32-objcopy --add-section .zlmup="$work/upgrade/marker" \
    --set-section-flags .zlmup=contents,readonly,data \
    --change-section-address .zlmup=$(((end + 4095) / 4096 * 4096)) \
    "$work/upgrade/stripped.scr" "$work/upgrade/Zelmora.scr" || return 1
  ZELMORA_VERSION=0.1.1 ZELMORA_LINUX_ZLM="$linux_zlm" ZELMORA_SIGN_PFX="$cert/test.pfx" \
    ZELMORA_SIGN_PASSWORD_FILE="$cert/password" ZELMORA_SIGN_TIMESTAMP_URL="" ZELMORA_SIGN_UNSTAMPED=1 \
    "$root/packaging/windows/make-packages" "$work/upgrade" "$work/upgrade/Zelmora.scr" \
    "$build/tools/zlm/zlm.exe" >"$work/upgrade/log" 2>&1 ||
    { sed 's/^/     /' "$work/upgrade/log" | tail -n 8; return 1; }
}
check "a signed upgrade is made with a throwaway certificate" make_upgrade
check "the signing password appears in no output" bash -c "! grep -q -F -f '$cert/password' '$work/upgrade/log'"
check "the upgrade's packages say they are signed" \
  is "$(cat "$work/upgrade/packages-signature.txt" 2>/dev/null)" "signed: CN=Zelmora test signing"
cp "$c/windows/system32/Zelmora.scr" "$work/installed-before.scr"
check "the installed saver runs from System32" start_saver
upgrade_running() { wine "$work/upgrade/ZelmoraSetup.exe" /S >/dev/null 2>&1; }
check "setup /S of the upgrade exits 0 while the saver runs" upgrade_running
check "the saver still runs" kill -0 "$saver_pid"
check "the new Zelmora.scr is in place" grep -q -a "Zelmora upgrade $$" "$c/windows/system32/Zelmora.scr"
check "Add/Remove Programs shows the new version" is "$(regval "$uninstall_key" DisplayVersion)" 0.1.1
# moved_aside: the running saver's file, under a name the Settings page does
# not list (not ending in .scr), waiting for deletion at restart.
moved_aside() {
  local f name found="" pending
  pending=$(pending_removals)
  for f in "$c"/windows/system32/[Zz]elmora.scr.*; do
    [ -e "$f" ] || continue
    name=$(basename "$f")
    [[ "$name" == *.scr ]] && { echo "     $name is listed as a saver"; return 1; }
    grep -qxF "c:\\windows\\system32\\${name,,}" <<<"$pending" || { echo "     $name is not to be deleted at restart"; return 1; }
    cmp -s "$f" "$work/installed-before.scr" && found=1
  done
  [ -n "$found" ] || { echo "     the running saver's file is nowhere; pending: $pending"; return 1; }
}
check "the running saver was moved aside and is deleted at restart" moved_aside
stop_saver
# verify_signed FILE...: osslsigncode accepts each file's Authenticode
# signature against the throwaway certificate.
verify_signed() {
  local f bad=0
  for f in "$@"; do
    osslsigncode verify -CAfile "$cert/cert.pem" -in "$f" >"$work/verify.log" 2>&1 ||
      { echo "     $(basename "$f"): $(grep -m 1 -i -E 'fail|error|no signature' "$work/verify.log")"; bad=1; }
  done
  return $bad
}
check "the upgrade setup is signed" verify_signed "$work/upgrade/ZelmoraSetup.exe"
check "the installed Zelmora.scr, zlm.exe and uninstaller are signed" \
  verify_signed "$c/windows/system32/Zelmora.scr" "$prog/zlm.exe" "$prog/Uninstall.exe"
zip_scr() {
  python3 -c 'import sys, zipfile; open(sys.argv[2], "wb").write(zipfile.ZipFile(sys.argv[1]).read("Zelmora/Zelmora.scr"))' \
    "$work/upgrade/Zelmora-0.1.1-windows.zip" "$work/zip-saver.scr" && verify_signed "$work/zip-saver.scr"
}
check "the zip's Zelmora.scr is signed" zip_scr
another_certificate() {  # a signature made with a different key does not pass
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Someone else" \
    -keyout "$work/other-key.pem" -out "$work/other.pem" >/dev/null 2>&1 &&
    ! osslsigncode verify -CAfile "$work/other.pem" -in "$work/upgrade/ZelmoraSetup.exe" >/dev/null 2>&1
}
check "the signature does not pass against another certificate" another_certificate

# ---- No time-stamp server: signing stops (a signature without a time stamp
# dies with the certificate) unless an unstamped test build is asked for, as
# the upgrade above asked with ZELMORA_SIGN_UNSTAMPED=1.
unstamped_refused() {
  mkdir -p "$work/unstamped"
  local said rc
  said=$(ZELMORA_VERSION=0.1.1 ZELMORA_LINUX_ZLM="$linux_zlm" ZELMORA_SIGN_PFX="$cert/test.pfx" \
    ZELMORA_SIGN_PASSWORD_FILE="$cert/password" ZELMORA_SIGN_TIMESTAMP_URL="" \
    "$root/packaging/windows/make-packages" "$work/unstamped" "$work/upgrade/Zelmora.scr" \
    "$build/tools/zlm/zlm.exe" 2>&1)
  rc=$?
  [ $rc -ne 0 ] || { echo "     make-packages exited 0"; return 1; }
  grep -q 'no time-stamp server' <<<"$said" || { echo "     it said: $(head -n 2 <<<"$said")"; return 1; }
  [ ! -e "$work/unstamped/ZelmoraSetup.exe" ] && [ ! -e "$work/unstamped/packages-signature.txt" ] ||
    { echo "     packages were made"; return 1; }
}
check "make-packages with a certificate and no time-stamp server stops with a message" unstamped_refused
unsigned_build() {
  is "$(cat "$build/packages-signature.txt" 2>/dev/null)" unsigned || return 1
  local said
  said=$(osslsigncode verify -in "$setup" 2>&1)
  grep -q 'No signature found' <<<"$said" || { echo "     osslsigncode: $(head -n 1 <<<"$said")"; return 1; }
}
check "the build's own setup (no certificate given) is unsigned" unsigned_build
# A Zelmora.scr that can be neither replaced nor moved (immutable to Linux,
# as a file held by a program that shares nothing): setup stops and says so
# (a silent setup with exit status 2), and Add/Remove Programs keeps
# showing the version that is really installed.
stuck_saver() {
  local scr=$c/windows/system32/Zelmora.scr rc
  chattr +i "$scr" || return 1
  wine "$setup" /S >/dev/null 2>&1
  rc=$?
  wineserver -w
  chattr -i "$scr"
  [ $rc -eq 2 ] || { echo "     setup exited $rc"; return 1; }
  is "$(regval "$uninstall_key" DisplayVersion)" 0.1.1 &&
    grep -q -a "Zelmora upgrade $$" "$scr"
}
touch "$work/immutable"
if chattr +i "$work/immutable" 2>/dev/null; then
  chattr -i "$work/immutable"
  check "a saver that cannot be moved stops setup with an error" stuck_saver
else
  skip "installer: a saver that cannot be moved stops setup" "this file system has no immutable files"
fi

echo "== a second install keeps what users and administrators set"
# A machine-wide folder that holds systems: were the user's own setting
# ignored, the saver would play them.
mkdir -p "$c/Systems"
cp "${gallery[@]}" "$c/Systems/"
regset "$saver_key" Directory 'C:\Systems\'
check "the machine-wide folder alone puts a system on screen" watch_saver shows_system
regset "$user_key" DownloadFromWeb true
regset "$user_key" ArchiveServer http://127.0.0.1:9   # refuses at once: "No Internet Connection"
# Traced from a fresh start of the prefix, so that the desktop shell started
# for setup is traced too.
setsaver_traced() {
  wineserver -w
  WINEDEBUG=+process wine "$setup" /S /SETSAVER >/dev/null 2>"$work/process.log"
  local rc=$?
  wineserver -w
  return $rc
}
check "setup /S /SETSAVER exits 0" setsaver_traced
# Setup runs elevated, maybe as an administrator: the user's screen saver is
# written in the logged-on user's own hive through the registry functions,
# never by starting reg.exe (a pattern endpoint protection flags, and one
# DisableRegistryTools refuses).
no_reg_exe() {  # no_reg_exe LOG: no reg.exe was started in the traced run
  local started
  started=$(grep -c -E 'CreateProcessInternalW .*reg\.exe' "$1")
  [ "$started" -eq 0 ] || { echo "     reg.exe started $started times"; return 1; }
}
check "setup sets the user's screen saver without reg.exe" no_reg_exe "$work/process.log"
check "the user's DownloadFromWeb stays" is "$(regval "$user_key" DownloadFromWeb)" true
check "the administrator's Directory stays" is "$(regval "$saver_key" Directory)" 'C:\Systems\'
check "/SETSAVER makes Zelmora the current screen saver" \
  is "$(regval "$desktop_key" SCRNSAVE.EXE)" 'C:\windows\system32\Zelmora.scr'
check "the user's setting wins on screen (no system from the archive, for 8 s)" watch_saver shows_no_system 8

# ---- Policies over the user's screen saver. A SCRNSAVE.EXE policy
# overrides the user's value: setup leaves the value alone and, with its
# pages, says that a policy decides. DisableRegistryTools (which stops
# reg.exe on Windows; Wine's reg.exe ignores it) does not stop setup, which
# writes the value itself and reads it back.
policy_key='HKCU\Software\Policies\Microsoft\Windows\Control Panel\Desktop'
tools_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System'
window_texts=$(find "$build" -name window_texts.exe | head -n 1)
# texts_until TITLE PATTERN: the texts of the windows of that title and their
# controls, read every half second (20 s at most) until PATTERN is among them.
texts_until() {
  local _ said=""
  for _ in $(seq 40); do
    said=$(wine "$window_texts" "$1" 2>/dev/null | tr -d '\r')
    grep -q "$2" <<<"$said" && break
    sleep 0.5
  done
  printf '%s\n' "$said"
}
regset "$desktop_key" SCRNSAVE.EXE 'C:\windows\system32\mine.scr'
regset "$policy_key" SCRNSAVE.EXE 'C:\windows\system32\policy.scr'
check "setup /S /SETSAVER under a screen-saver policy exits 0" run_wine "$setup" /S /SETSAVER
check "under a screen-saver policy the user's value is left alone" \
  is "$(regval "$desktop_key" SCRNSAVE.EXE)" 'C:\windows\system32\mine.scr'
# With its pages: Enter on each, the saver box left checked; what setup says
# after Finish is read from its message box.
policy_said() {
  wine "$setup" >/dev/null 2>&1 &
  local pid=$! _ said=""
  for _ in $(seq 40); do xwininfo -root -tree 2>/dev/null | grep -q '"Zelmora Setup"' && break; sleep 0.5; done
  sleep 1; xdotool key Return   # welcome: Next
  sleep 1; xdotool key Return   # folder: Install
  sleep 8; xdotool key Return   # finish: Finish, with "Make Zelmora my screen saver" checked
  said=$(texts_until "Zelmora Setup" policy)
  echo "     setup said: $(grep -v '^window$' <<<"$said" | tr '\n' '|' | cut -c1-200)"
  xdotool key Return
  for _ in $(seq 40); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
  kill $pid 2>/dev/null
  wineserver -w
  grep -q 'a policy of your organisation sets the screen saver to C:\\windows\\system32\\policy.scr' <<<"$said" &&
    ! grep -q 'is now your screen saver' <<<"$said"
}
check "setup with its pages says that a policy sets the screen saver" policy_said
check "and leaves the user's value alone" is "$(regval "$desktop_key" SCRNSAVE.EXE)" 'C:\windows\system32\mine.scr'
wine reg delete "$policy_key" /v SCRNSAVE.EXE /f /reg:64 >/dev/null 2>&1
wine reg add "$tools_key" /v DisableRegistryTools /t REG_DWORD /d 1 /f /reg:64 >/dev/null 2>&1
tools_disabled() {
  wineserver -w
  WINEDEBUG=+process wine "$setup" /S /SETSAVER >/dev/null 2>"$work/process-tools.log"
  local rc=$?
  wineserver -w
  [ $rc -eq 0 ] && no_reg_exe "$work/process-tools.log"
}
check "setup /S /SETSAVER under DisableRegistryTools starts no reg.exe" tools_disabled
check "and the value it read back names Zelmora" \
  is "$(regval "$desktop_key" SCRNSAVE.EXE)" 'C:\windows\system32\Zelmora.scr'
wine reg delete "$tools_key" /v DisableRegistryTools /f /reg:64 >/dev/null 2>&1

echo "== silent uninstall"
appdata=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
cache=$(winepath -u "$appdata" 2>/dev/null)/Zelmora
mkdir -p "$cache" && echo cached >"$cache/09-17-2005.zlm"
echo mine >"$prog/systems/my-own.zlm"
# A system that an older version installed and this one does not, and a line
# that names a file outside the gallery folder, which is never followed.
echo old >"$prog/systems/older-version.zlm"
echo keep >"$prog/keep-me.zlm"
printf 'older-version.zlm\r\n..\\keep-me.zlm\r\n' >>"$prog/gallery-files.txt"
uninstaller() { wine "$prog/Uninstall.exe" /S >/dev/null 2>&1; wineserver -w; }
# The uninstaller runs a copy of itself (Au_.exe) and ends; with the saver
# running, wineserver -w would wait for the saver too, so this waits for the
# copy to end.
uninstaller_beside_saver() {
  wine "$prog/Uninstall.exe" /S >/dev/null 2>&1 || return 1
  local _
  for _ in $(seq 240); do
    # The copy runs from a folder ~nsuN.tmp, and removes Uninstall.exe last.
    pgrep -f '~nsu[0-9A-Fa-f]*\.tmp' >/dev/null || [ -e "$prog/Uninstall.exe" ] || return 0
    sleep 0.5
  done
  echo "     the uninstaller did not end"
  return 1
}
cp "$c/windows/system32/Zelmora.scr" "$work/installed-before.scr"
# Wine has no built-in screen saver: a stand-in for Windows' Blank saver.
echo "stand-in for Windows' Blank screen saver" >"$c/windows/system32/scrnsave.scr"
check "the installed saver runs from System32" start_saver
check "uninstaller /S exits 0 while the saver runs" uninstaller_beside_saver
check "Zelmora.scr removed" test ! -e "$c/windows/system32/Zelmora.scr"
check "what is left of the running saver is listed nowhere and deleted at restart" moved_aside
check "SCRNSAVE.EXE that named the saver now names Windows' Blank saver" \
  is "$(regval "$desktop_key" SCRNSAVE.EXE)" 'C:\windows\system32\scrnsave.scr'
stop_saver
restart_clears() {
  wineboot -r >/dev/null 2>&1
  wineserver -w
  local left
  left=$(ls "$c/windows/system32" | grep -i '^zelmora')
  [ -z "$left" ] || { echo "     left after the restart: $left"; return 1; }
}
check "after a restart no Zelmora file is left in System32" restart_clears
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
regset "$desktop_key" SCRNSAVE.EXE 'C:\windows\system32\other.scr'
check "uninstaller /S exits 0" uninstaller
check "SCRNSAVE.EXE naming another saver stays" is "$(regval "$desktop_key" SCRNSAVE.EXE)" 'C:\windows\system32\other.scr'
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
    cmp -s "$work/format.html" "$work/zip/Zelmora/format.html" &&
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

# ---- The uninstaller with its pages: the finish page says what became of
# the user's screen saver, which the setup above made Zelmora.
unpages() {
  wine "$prog/Uninstall.exe" >/dev/null 2>&1 &
  local _ said=""
  for _ in $(seq 40); do xwininfo -root -tree 2>/dev/null | grep -q '"Zelmora Uninstall' && break; sleep 0.5; done
  sleep 1; xdotool key Return   # confirm: Uninstall
  said=$(texts_until "Zelmora Uninstall" Blank)
  echo "     the finish page said: $(grep -i 'screen saver' <<<"$said" | head -n 1 | cut -c1-160)"
  xdotool key Return            # finish: Finish
  for _ in $(seq 40); do [ -e "$prog/Uninstall.exe" ] || break; sleep 0.5; done
  wineserver -w
  grep -q "Blank screen saver takes its place" <<<"$said"
}
check "the uninstaller's finish page says the Blank saver takes Zelmora's place" unpages
check "and SCRNSAVE.EXE names it" is "$(regval "$desktop_key" SCRNSAVE.EXE)" 'C:\windows\system32\scrnsave.scr'

# ---- No built-in saver to take Zelmora's place: the uninstaller sets none
# rather than leave a name of a missing file. And an administrator's
# DownloadFromWeb as a REG_DWORD (the saver reads it) is a value setup keeps.
rm -f "$c/windows/system32/scrnsave.scr"
wine reg add "$saver_key" /v DownloadFromWeb /t REG_DWORD /d 1 /f /reg:64 >/dev/null 2>&1
check "setup /S over an administrator's REG_DWORD DownloadFromWeb exits 0" run_wine "$setup" /S
dword_kept() {
  wine reg query "$saver_key" /v DownloadFromWeb /reg:64 2>/dev/null | tr -d '\r' | grep -q 'REG_DWORD *0x1$'
}
check "and keeps that REG_DWORD" dword_kept
regset "$desktop_key" SCRNSAVE.EXE 'C:\windows\system32\Zelmora.scr'
check "uninstaller /S without a built-in saver exits 0" uninstaller
check "SCRNSAVE.EXE that named Zelmora is removed, not left naming a missing file" \
  bash -c "! wine reg query '$desktop_key' /v SCRNSAVE.EXE >/dev/null 2>&1"
check "the administrator's REG_DWORD stays" dword_kept
wine reg delete "$saver_key" /v DownloadFromWeb /f /reg:64 >/dev/null 2>&1

echo "installer: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
