#!/usr/bin/env bash
# Full screen on a bare X server (Xvfb: no window manager, so nothing grants
# full screen): the game started in a full-screen mode of the screen's size
# must cover the screen with its window and show its whole frame there, the
# same main menu the windowed game of that size shows, not a part of it.
# Then back from full screen under a window manager (openbox): with level 1's
# file damaged, starting level 1 shows the "Can't load level" box, which
# takes the game out of full screen. The box must be the game window's modal
# dialog (WM_TRANSIENT_FOR, a dialog window type, the modal state) and stay
# in front of it after a click on the game's window and one on its close
# button; 8 s after that, no window may be marked as not responding
# (_NET_WM_VISIBLE_NAME). Once Return has answered the box the game's window
# must have its frame again (title bar and border), show the main page and
# open the quit page on Escape. Escape goes back to the main page, where Up
# (four times) and Return open the level select and Return shows the box
# again: SIGTERM then must end the game within 5 s with code 0, leave no
# window of the box, and save data.sav (the record the level start saved).
#
#   run-fullscreen.sh GAME DATA_DIR OUT_DIR [WIDTHxHEIGHT]   (default 1024x768)
#
# Screenshots: OUT_DIR/menu-windowed.png (the reference),
# OUT_DIR/menu-fullscreen.png (the whole screen),
# OUT_DIR/box-after-close.png (the screen 8 s after the close button),
# OUT_DIR/back-from-fullscreen.png (the screen after the box),
# OUT_DIR/quit-after-box.png (the game's window on the quit page) and
# OUT_DIR/box-before-sigterm.png (the screen with the box up again).
# Exit 0: passed; 77: skipped (no Xvfb); anything else: failed.
set -uo pipefail

game=$(realpath "$1")
data=$(realpath "$2")
out=$3
mode=${4:-1024x768}
[[ $mode =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "not a display mode: $mode"; exit 1; }
mode_width=${BASH_REMATCH[1]}
mode_height=${BASH_REMATCH[2]}
# The two menus, shrunk to a thumbnail (which evens out the animated water
# and clouds), may differ by this much (root mean square, 0..1); a frame
# shifted by a fifth of the screen or scaled differs by far more.
max_difference=0.08
min_colours=16

app_name=game
# shellcheck source=xvfb-common.sh
source "$(dirname "$0")/xvfb-common.sh"

# start_game SCREEN WINDOWED [DATA [wm]]: the game (on DATA, default the data
# folder) on a display of its own (with openbox when "wm" is given), in a
# player's folder of its own whose configmode.cfg already holds the mode
# (adapter 0, WIDTH x HEIGHT, windowed 1 or 0, X8R8G8B8), so that the
# "Settings" dialog does not open.
start_game() {
  start_xvfb "$1x24" -r
  [ "${4:-}" = wm ] && start_wm
  rm -rf "$scratch/xdg"
  mkdir -p "$scratch/xdg/Torvik"
  printf '0\n%s\n%s\n%s\n22\n\n' "$mode_width" "$mode_height" "$2" >"$scratch/xdg/Torvik/configmode.cfg"
  (cd "${3:-$data}" && exec env XDG_DATA_HOME="$scratch/xdg" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game") \
    >"$scratch/$app_name.log" 2>&1 &
  app_pid=$!
  wait_window "the game"
}

# capture WHAT FILE [import options]: a picture of more than min_colours
# colours (up to 10 s for it to appear).
capture() {
  local what=$1 file=$2 colours
  shift 2
  for _ in $(seq 20); do
    kill -0 "$app_pid" 2>/dev/null || fail "the game ended before the $what screenshot"
    timeout 10 import "$@" "$file" || fail "cannot capture $what"
    colours=$(identify -format '%k' "$file") || fail "cannot read $file"
    [ "$colours" -ge "$min_colours" ] && return
    sleep 0.5
  done
  fail "$what is blank ($colours colours): $file"
}

# difference A B: root mean square difference of the two pictures' thumbnails.
difference() {
  convert "$1" -resize '64x48!' "$scratch/a.png" && convert "$2" -resize '64x48!' "$scratch/b.png" || return
  compare -metric RMSE "$scratch/a.png" "$scratch/b.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}

# The reference: the windowed game of that size, on a screen 5/4 as large
# (a window takes 80 % of the screen's width), once its main menu is up.
reference=$out/menu-windowed.png
start_game "$((mode_width * 5 / 4))x$((mode_height * 5 / 4))" 1
eval "$(timeout 5 xdotool getwindowgeometry --shell "$window")" || fail "the game window has no geometry"
[ "${WIDTH}x${HEIGHT}" = "$mode" ] || fail "the windowed game is ${WIDTH}x${HEIGHT}, not $mode"
sleep 6
capture "the windowed menu" "$reference" -window "$window"
echo "windowed menu: $reference"
stop_display

# Full screen on a screen of the mode's size: the window covers the screen,
# and the screen shows the menu whole (a slow start may still show the
# splash: ten more tries for the menu).
shot=$out/menu-fullscreen.png
start_game "$mode" 0
sleep 6
for try in $(seq 10); do
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$window")" || fail "the game window has no geometry"
  capture "the full-screen menu" "$shot" -window root
  distance=$(difference "$reference" "$shot")
  [ -n "$distance" ] || fail "cannot compare $reference and $shot"
  awk -v d="$distance" -v m="$max_difference" 'BEGIN { exit !(d <= m) }' && break
  [ "$try" -eq 10 ] && fail "the full-screen screen is not the windowed menu ($distance apart, over $max_difference;" \
    "window ${WIDTH}x${HEIGHT} at $X,$Y): $shot"
  sleep 1
done
[ "$X,$Y ${WIDTH}x${HEIGHT}" = "0,0 $mode" ] || fail "the full-screen window is ${WIDTH}x${HEIGHT} at $X,$Y"
echo "full-screen menu: window ${WIDTH}x${HEIGHT} at $X,$Y, $distance from the windowed menu, $shot"
stop_display

# await_screen WHAT near|far [WINDOW]: waits (up to 30 s) for the screen (or
# WINDOW) to show the main page (near: as the full-screen menu above, within
# max_difference) or another page (far: over that from it, and the same on
# two captures in a row, as a page that stands still). The picture is left
# in $scratch/now.ppm.
await_screen() {
  local previous= digest distance start=$SECONDS
  while :; do
    kill -0 "$app_pid" 2>/dev/null || fail "the game ended before $1"
    timeout 10 import -window "${3:-root}" "ppm:$scratch/now.ppm" 2>/dev/null || fail "cannot capture $1"
    digest=$(md5sum <"$scratch/now.ppm")
    if [ "$2" = near ] || [ "$digest" = "$previous" ]; then
      distance=$(difference "$out/menu-fullscreen.png" "$scratch/now.ppm")
      [ -n "$distance" ] || fail "cannot compare the screen with the full-screen menu"
      awk -v d="$distance" -v m="$max_difference" -v near="$([ "$2" = near ] && echo 1)" \
        'BEGIN { exit !(near ? d <= m : d > m) }' && return
    fi
    previous=$digest
    [ $((SECONDS - start)) -lt 30 ] || fail "$1 did not appear in 30 s"
    sleep 0.1
  done
}

# Back from full screen: the data folder's links, level 1's file cut short.
broken=$scratch/broken-data
mkdir -p "$broken/tropic/tropic_1"
link_all_but() { # FOLDER INTO NAME
  local f
  for f in "$1"/*; do [ "${f##*/}" = "$3" ] || ln -s "$f" "$2/"; done
}
link_all_but "$data" "$broken" tropic
link_all_but "$data/tropic" "$broken/tropic" tropic_1
link_all_but "$data/tropic/tropic_1" "$broken/tropic/tropic_1" tropic_1.s3d
head -c 100 "$data/tropic/tropic_1/tropic_1.s3d" >"$broken/tropic/tropic_1/tropic_1.s3d"

# The splash ends by itself; on the main page Return opens the level select,
# where Return starts level 1.
start_game "$mode" 0 "$broken" wm
await_screen "the main page" near
press Return
await_screen "the level select" far
press Return
# await_box: waits (up to 10 s) for the "Can't load level" box; its id in `box`.
await_box() {
  box=
  for _ in $(seq 100); do
    box=$(window_named "Error loading file")
    [ -n "$box" ] && return
    kill -0 "$app_pid" 2>/dev/null || fail "the game ended before the load error box"
    sleep 0.1
  done
  fail "no \"Can't load level\" box on the screen"
}
await_box
modal_hints "$box" "$window" "the \"Can't load level\" box"

# frame_extents: waits (up to 5 s) for the window manager's frame round the
# game's window: left, right, top and bottom widths; a title bar makes the
# top the widest.
frame_extents() {
  extents=
  for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || fail "the game ended $1"
    extents=$(timeout 5 xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    IFS=', ' read -r left right top bottom <<<"${extents:-0, 0, 0, 0}"
    [ "$left" -gt 0 ] && [ "$top" -gt "$bottom" ] && return
    sleep 0.1
  done
}

# A click on the game's window, then on its close button: the box stays in
# front, and 8 s later (when openbox has given up waiting for an answer) no
# window of the game is marked as not responding.
frame_extents "while the box was up"
timeout 5 xdotool mousemove --window "$window" 20 20 click 1 mousemove 0 0 || fail "cannot click the game's window"
sleep 0.5
in_front "$box" "$window" || fail "a click on the game's window put it in front of the \"Can't load level\" box"
close_button "$window"
timeout 5 xdotool mousemove "$X" "$Y" click 1 mousemove 0 0 || fail "cannot click the game's close button"
sleep 8
shot=$out/box-after-close.png
capture "the box after the close button" "$shot" -window root
kill -0 "$app_pid" 2>/dev/null || fail "the game ended on its close button while the box was up: $shot"
in_front "$box" "$window" ||
  fail "a click on the game's close button put its window in front of the \"Can't load level\" box: $shot"
marked=$(not_responding)
[ -z "$marked" ] ||
  fail "8 s after the click on the game's close button the window manager shows ${marked//$'\n'/; }: $shot"
echo "the box after a click on the game's window and its close button: in front, no window marked" \
  "as not responding 8 s later, $shot"

press Return
for _ in $(seq 50); do
  [ -z "$(window_named "Error loading file")" ] && break
  sleep 0.1
done
[ -z "$(window_named "Error loading file")" ] || fail "the box did not take Return"

# The frame stands where the game put its window at the start: centred on
# the screen.
frame_extents "after the box"
state=$(timeout 5 xprop -id "$window" _NET_WM_STATE 2>/dev/null | sed -n 's/.*= *//p')
geometry "$window" || fail "the game window has no geometry"
frame_x=$((X - left))
frame_y=$((Y - top))
placed="window ${WIDTH}x${HEIGHT}, its frame at $frame_x,$frame_y"
shot=$out/back-from-fullscreen.png
capture "the screen after the box" "$shot" -window root
[ "$left" -gt 0 ] && [ "$top" -gt "$bottom" ] ||
  fail "back from full screen the game window has no frame (frame extents ${extents:-none}," \
    "state '${state}', $placed): $shot"
[ "$frame_x,$frame_y" = "$(((mode_width - WIDTH) / 2)),$(((mode_height - HEIGHT) / 2))" ] ||
  fail "back from full screen the game window is not centred ($placed): $shot"
echo "back from full screen: frame $extents, $placed, $shot"

# The game goes on in its menus: the main page, where Escape opens the quit
# page.
await_screen "the main page after the box" near "$window"
press Escape
await_screen "the quit page after the box" far "$window"
shot=$out/quit-after-box.png
convert "$scratch/now.ppm" "$shot" || fail "cannot save $shot"
echo "the menus after the box: the main page, Escape opened the quit page, $shot"

# Back to the main page, up to its first item and level 1 again; with the box
# up, SIGTERM. The level start saved data.sav; the game's close saves it again.
press Escape
await_screen "the main page after the quit page" near "$window"
for _ in 1 2 3 4; do press Up; done
press Return
await_screen "the level select after the quit page" far "$window"
press Return
await_box
save=$scratch/xdg/Torvik/data.sav
[ -s "$save" ] || fail "the level start did not write $save"
mv "$save" "$scratch/level-start.sav"
shot=$out/box-before-sigterm.png
capture "the box before SIGTERM" "$shot" -window root
sent=$(date +%s%N)
kill -TERM "$app_pid"
for _ in $(seq 50); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
  [ -n "$(window_named "Error loading file")" ] && up="up" || up="gone"
  kill -KILL "$app_pid"
  fail "the game did not end within 5 s of SIGTERM while the \"Can't load level\" box was up (the box: $up): $shot"
fi
wait "$app_pid"
code=$?
app_pid=
took=$((($(date +%s%N) - sent) / 1000000))
[ "$code" -eq 0 ] || fail "the game ended with code $code on SIGTERM while the box was up"
[ -z "$(window_named "Error loading file")" ] || fail "the \"Can't load level\" box stayed after the game ended on SIGTERM"
cmp -s "$save" "$scratch/level-start.sav" ||
  fail "on SIGTERM while the box was up the game did not save the record it saved at the level start to $save"
echo "SIGTERM while the box was up: the game ended in $took ms with code 0, no box left, data.sav written, $shot"
stop_display
echo "full screen passed"
