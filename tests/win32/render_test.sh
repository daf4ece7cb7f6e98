#!/usr/bin/env bash
# zlm.exe render under Wine on a private Xvfb, in a fresh private prefix,
# against the Linux zlm render of the same system and step (the same Mesa
# draws both here, through WGL on GLX under Wine and through EGL on Linux):
#   1. a still of every gallery system matches the Linux picture within
#      png_frames.py's tolerance;
#   2. animations have the announced frame count, loop for ever, keep the
#      saver's pace, and every frame matches the Linux one;
#   3. without -o the picture is named after the file in the current folder,
#      whatever separator the path uses;
#   4. a missing file, an unwritable output and bad options fail as on Linux,
#      leaving no file behind.
#   5. names outside every ANSI code page work for render, normalize and run.
# Usage: render_test.sh WINDOWS_BUILD_DIR [LINUX_ZLM]
# With ZELMORA_KEEP_PICTURES=DIR the pictures are kept there to look at.
# Prints one line per check and exits 0 only when every check passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: render_test.sh WINDOWS_BUILD_DIR [LINUX_ZLM]}" && pwd)
linux_zlm=$(realpath -e "${2:-$root/build/tools/zlm/zlm}" 2>/dev/null) || linux_zlm=${2:-$root/build/tools/zlm/zlm}
zlm_exe=$build/tools/zlm/zlm.exe
compare=$root/tests/win32/png_frames.py

# check, skip and the counts
source "$root/tests/win32/checks.sh"
fatal() { echo "render_test: $*" >&2; exit 1; }

[ -f "$zlm_exe" ] || fatal "$zlm_exe is missing (scripts/build-windows makes it)"
[ -x "$linux_zlm" ] || fatal "the Linux zlm ($linux_zlm) is missing: build it first or pass its path"
for tool in wine wineserver Xvfb python3; do
  command -v "$tool" >/dev/null || fatal "$tool is missing"
done

work=$(mktemp -d /tmp/zelmora-render-test.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ -n "${ZELMORA_KEEP_PICTURES:-}" ]; then mkdir -p "$ZELMORA_KEEP_PICTURES" && cp "$work"/pictures/*.png "$ZELMORA_KEEP_PICTURES"/; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, smaller than the largest picture: zlm.exe draws into
# a framebuffer object, so the screen's size must not matter.
exec 7>"$work/display"
Xvfb -displayfd 7 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 7>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fatal "Xvfb did not start"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w
[ -d "$WINEPREFIX/drive_c/windows/system32" ] || fatal "wineboot did not make a prefix"

# Both programs run in $work/pictures with paths relative to it, so that
# zlm.exe sees the same names through Wine's drive mapping. The star field is
# the one thing that differs from run to run (its generator is seeded with
# the clock's second), so the copies compared here have stars off; one
# system keeps them to show that zlm.exe draws them.
mkdir -p "$work/pictures/gallery"
for file in "$root"/systems/*.zlm; do
  sed -e '/^\tStarsDisplay\t/d' -e 's/^Environment Settings\r\?$/&\n\tStarsDisplay\t0/' "$file" \
    >"$work/pictures/gallery/$(basename "$file")"
  grep -q "StarsDisplay" "$work/pictures/gallery/$(basename "$file")" || fatal "cannot turn the stars off in $file"
done
cp "$root/systems/galaxies.zlm" "$work/pictures/starry.zlm"
cd "$work/pictures" || fatal "no work folder"
wine_zlm() { wine "$zlm_exe" "$@" 2>"$work/wine-stderr" </dev/null; }

# 1. Stills of every gallery system after some steps, at a size larger than
#    the screen.
#    Wine's glu32 has no NURBS renderer (gluNewNurbsRenderer gives none), so
#    a spline sheet and trails drawn as smooth curves (TrailType 3) are
#    missing from zlm.exe's picture under Wine; for those systems only the
#    file written is checked, and the comparison is counted as skipped.
wine_draws_no_nurbs=" rosettes spline-sheet "
for file in gallery/*.zlm; do
  name=$(basename "$file" .zlm)
  "$linux_zlm" render "$file" --steps 60 --size 800x520 -o "$name-linux.png" 2>/dev/null
  wine_zlm render "gallery\\$name.zlm" --steps 60 --size 800x520 -o "$name-win.png"
  status=$?
  if [[ $wine_draws_no_nurbs == *" $name "* ]]; then
    check "still $name is written" test "$status" = 0 -a -s "$name-win.png"
    skip "zlm_render: still $name matches the Linux zlm" "Wine's glu32 draws no NURBS"
    continue
  fi
  check "still $name matches the Linux zlm" \
    python3 "$compare" still "$name-linux.png" "$name-win.png"
done

# The star field: the same picture with stars on differs in many pixels (the
# picture without them is the same on every run).
wine_zlm render starry.zlm --steps 60 --size 400x300 -o starry-win.png
wine_zlm render gallery/galaxies.zlm --steps 60 --size 400x300 -o dark-win.png
stars=$(python3 "$compare" count starry-win.png dark-win.png)
echo "     $stars pixels differ with the stars on"
check "zlm.exe draws the star field" test "${stars:-0}" -gt 20

# 2. Animations: frame count, loop, pace and every frame.
for animation in "binary-star 6 3" "galaxies 4 7" "rubber-sheet 5 2"; do
  read -r name frames every <<<"$animation"
  "$linux_zlm" render "gallery/$name.zlm" --steps 20 --size 240x180 --frames "$frames" --every "$every" \
    -o "$name-anim-linux.png" 2>/dev/null
  wine_zlm render "gallery/$name.zlm" --steps 20 --size 240x180 --frames "$frames" --every "$every" \
    -o "$name-anim-win.png"
  check "animation $name: $frames frames looping, $((every * 15)) ms each, matching the Linux zlm" \
    python3 "$compare" animation "$name-anim-linux.png" "$name-anim-win.png" "$frames" "$((every * 15))"
done

# 3. The default output name, from a path with backslashes.
rm -f figure-eight.png
wine_zlm render 'gallery\figure-eight.zlm' --size 320x240
status=$?
check "without -o the picture is figure-eight.png in the current folder" \
  test "$status" = 0 -a -s figure-eight.png
"$linux_zlm" render gallery/figure-eight.zlm --size 320x240 -o figure-eight-linux.png 2>/dev/null
check "and it matches the Linux zlm" python3 "$compare" still figure-eight-linux.png figure-eight.png

# 4. Failures: the status and the first words as on Linux, and no file.
expect_failure() {  # expect_failure STATUS OUTPUT ARGS...: zlm.exe fails with STATUS and writes no OUTPUT
  local want=$1 output=$2; shift 2
  rm -f "$output"
  wine_zlm render "$@"
  local got=$?
  [ "$got" = "$want" ] || { echo "     status $got, expected $want"; return 1; }
  grep -q '^zlm render: ' "$work/wine-stderr" || { echo "     no \"zlm render:\" message"; return 1; }
  [ ! -e "$output" ] || { echo "     $output was written"; return 1; }
}
check "a missing file fails with status 1" expect_failure 1 missing.png missing.zlm -o missing.png
check "an output in a missing folder fails with status 1" \
  expect_failure 1 'no-folder\x.png' gallery/trojans.zlm -o 'no-folder\x.png'
check "an animation in a missing folder fails with status 1" \
  expect_failure 1 'no-folder\y.png' gallery/trojans.zlm --frames 2 -o 'no-folder\y.png'
check "a bad size is a usage error" expect_failure 2 bad.png gallery/trojans.zlm --size 0x10 -o bad.png
check "an unknown option is a usage error" expect_failure 2 bad.png gallery/trojans.zlm --colour red -o bad.png

# 5. Names outside every ANSI code page, as a user's folders have them: the
#    system is read, the picture, the animation and the normalised copy are
#    written, and run reads it, all through the wide functions.
mkdir -p "Łukasz 星系"
cp gallery/figure-eight.zlm "Łukasz 星系/8 星.zlm"
wine_zlm render 'Łukasz 星系\8 星.zlm' --size 320x240 -o 'Łukasz 星系\8 星.png'
check "a still read from and written to 'Łukasz 星系'" python3 "$compare" still figure-eight-linux.png "Łukasz 星系/8 星.png"
wine_zlm render 'Łukasz 星系\8 星.zlm' --size 240x180 --frames 2 -o 'Łukasz 星系\動き.png'
check "an animation written to 'Łukasz 星系'" test -s "Łukasz 星系/動き.png"
wine_zlm normalize 'Łukasz 星系\8 星.zlm' -o 'Łukasz 星系\正規.zlm'
"$linux_zlm" normalize gallery/figure-eight.zlm -o normalized-linux.zlm 2>/dev/null
check "normalize reads and writes in 'Łukasz 星系' as on Linux" cmp -s normalized-linux.zlm "Łukasz 星系/正規.zlm"
wine_zlm run 'Łukasz 星系\8 星.zlm' --steps 10 >/dev/null
check "run reads a system in 'Łukasz 星系'" test $? = 0

# ---- A picture larger than the screen, in all four channels: the
# framebuffer object zlm.exe draws into owns its pixels and has an alpha
# channel, as the Linux zlm's EGL surface does (a window's pixel format has
# none, and a window larger than the screen need not own its pixels).
"$linux_zlm" render gallery/inner-planets.zlm --steps 60 --size 1600x1000 -o large-linux.png 2>/dev/null
wine_zlm render 'gallery\inner-planets.zlm' --steps 60 --size 1600x1000 -o large-win.png
check "a still of 1600x1000 on a 640x480 screen gives the Linux zlm's pixels, alpha included" \
  python3 "$compare" still-rgba large-linux.png large-win.png

echo "render_test: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
