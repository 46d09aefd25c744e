#!/usr/bin/env bash
# Full screen on a bare X server (Xvfb: no window manager, so nothing grants
# full screen): the game started in a full-screen mode of the screen's size
# must cover the screen with its window and show its whole frame there, the
# same main menu the windowed game of that size shows, not a part of it.
#
#   run-fullscreen.sh GAME DATA_DIR OUT_DIR [WIDTHxHEIGHT]   (default 1024x768)
#
# Screenshots: OUT_DIR/menu-windowed.png (the reference) and
# OUT_DIR/menu-fullscreen.png (the whole screen).
# Exit 0: passed; 77: skipped (no Xvfb); anything else: failed.
set -uo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed (tools/setup.sh installs it): skipped"
  exit 77
fi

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

stop() {
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}

# start_game SCREEN WINDOWED: the game on a display of its own, in a player's
# folder of its own whose configmode.cfg already holds the mode (adapter 0,
# WIDTH x HEIGHT, windowed 1 or 0, X8R8G8B8), so that the "Settings" dialog
# does not open.
start_game() {
  start_xvfb "$1x24" -r
  rm -rf "$scratch/xdg"
  mkdir -p "$scratch/xdg/Torvik"
  printf '0\n%s\n%s\n%s\n22\n\n' "$mode_width" "$mode_height" "$2" >"$scratch/xdg/Torvik/configmode.cfg"
  (cd "$data" && exec env XDG_DATA_HOME="$scratch/xdg" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game") \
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
stop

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
stop
echo "full screen passed"
