#!/usr/bin/env bash
# The game program on a real X server (Xvfb), driven by real X input
# (xdotool): screenshots of the splash and of every menu page (main, level
# select, high scores, help, options, key configuration, quit) and, once the
# data folder has levels, of a game of level 1 with its pause page, and of
# levels 6, 11 and 16, one of each further look of the levels. Each
# screenshot must show a picture (not one colour) that differs from the one
# before, and the four levels' ground colours must differ. The game's window
# must carry the icon of the data folder (_NET_WM_ICON). The first display
# mode runs everything; every further mode runs the menu pages and the game
# of level 1 again, its screenshots named NAME-WIDTHxHEIGHT.png. The run
# waits on the pictures the game shows, never on fixed times between keys.
#
#   run-screens.sh GAME DATA_DIR OUT_DIR [WIDTHxHEIGHT ...]   (default 640x480)
#
# Exit 0: passed; 77: skipped (no Xvfb); anything else: failed.
set -uo pipefail

game=$(realpath "$1")
data=$(realpath "$2")
out=$3
shift 3
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(640x480)

# The run, one step a word. The game draws as fast as it can, so the run
# waits on what it shows rather than for fixed times: "await" waits for the
# picture the keys since the last awaited picture lead to: another picture
# than that one, not blank (a level's loading is), the same on two captures
# in a row (the menu pages, the get-ready and pause pages stand still);
# "moving" waits for another picture only (a level in play never stands
# still). "shot:NAME" awaits, then saves the picture as OUT_DIR/NAME.png and
# checks it; "live:NAME" the same after "moving". "key:KEY" presses and
# releases a key (X key names), "keys:KEY:COUNT" that many times,
# "hold:KEY:SECONDS" holds it down that long, "wait:SECONDS" waits (only
# where the game itself times something), "exit" waits for the program to
# end by itself.
# The splash ends by itself (a key skipping it may reach the menu too on a
# slow machine). From the main page with PLAY highlighted, every page and
# back, ending on PLAY again: the level select (Escape back), high scores and
# help (any key back), the options (row 0), down to "Configure keys", the key
# page, Escape twice back to the main page on OPTIONS. A page that any key
# ends takes keys half a second after the last such key: "wait:0.5".
menu_steps=(
  shot:splash
  shot:menu
  key:Return shot:levelselect key:Escape await
  key:Down key:Return shot:highscores wait:0.5 key:space await
  key:Down key:Return shot:help wait:0.5 key:space await
  key:Down key:Return shot:options
  key:Down key:Down key:Down key:Down key:Return shot:keys
  key:Escape await key:Escape await
  key:Up key:Up key:Up
)
# A game of level 1: PLAY, level 1, the get-ready page (a tutorial page on
# level 1; it takes keys half a second after the level is loaded), a walk
# down the first corridor, the pause page, "YES" to leave the game, then the
# high scores.
play_steps=(
  key:Return await key:Return shot:level1-start
  wait:0.5 key:Return moving hold:Down:1.5 live:level1
  key:Escape shot:pause
  key:Down key:Return shot:menu-after-game
  key:Down key:Return shot:highscores-after-game
  wait:0.5 key:space await key:Up
)
quit_steps=(
  key:Escape shot:quit key:Down key:Return exit
)
# One level of every look besides level 1 (levels 16, 11 and 6), in a second
# start of the game whose data.sav offers levels up to 16 with the tutorial
# pages off: the level select opens on the highest level offered and again
# on the level just left, Left goes one level down. Each level as it starts,
# the get-ready page dismissed; the pause page's "YES" back to the main page.
# The game is ended after the last (its quit was seen in the first start).
# The splash and the main page are awaited first.
looks_highest=16
looks_steps=(
  await await key:Return await key:Return await wait:0.5 key:Return live:level16
  key:Escape await key:Down key:Return await
  key:Return await keys:Left:5 await
  key:Return await wait:0.5 key:Return live:level11
  key:Escape await key:Down key:Return await
  key:Return await keys:Left:5 await
  key:Return await wait:0.5 key:Return live:level6
)
# The levels' screenshots whose looks must differ, and where: the left edge
# of the view (15 % of its width, 70 % of its height round the middle) shows
# the ground round the maze in each; every two of them must differ in mean
# colour by looks_margin at least (distance of the red, green and blue means,
# 0..1 each).
looks_shots=(level1 level6 level11 level16)
looks_margin=0.15
min_colours=16

app_name=game
# shellcheck source=xvfb-common.sh
source "$(dirname "$0")/xvfb-common.sh"
command -v xprop >/dev/null || { echo "missing xprop (tools/setup.sh installs x11-utils)"; exit 1; }

# start_game WIDTH HEIGHT: the game on a display of its own, in a player's
# folder of its own with the display settings already chosen (windowed,
# 32-bit colour), so that the "Settings" dialog does not open. A window takes
# 80 % of the screen's width (and 3/4 of that as height), so the screen is
# 5/4 of the wanted back buffer.
window=
start_game() {
  local keep=${3:-}
  # No key repeat, so that a key held long on a slow machine is still one press.
  start_xvfb "$(($1 * 5 / 4))x$(($2 * 5 / 4))x24" -r
  if [ -z "$keep" ]; then
    rm -rf "$scratch/xdg"
    mkdir -p "$scratch/xdg/Torvik"
  fi
  printf '0\n%s\n%s\n1\n22\n\n' "$1" "$2" >"$scratch/xdg/Torvik/configmode.cfg"
  (cd "$data" && exec env XDG_DATA_HOME="$scratch/xdg" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game") \
    >"$scratch/$app_name.log" 2>&1 &
  app_pid=$!
  # The pointer out of the window, so that it selects no menu line. The
  # window takes the keyboard itself.
  wait_window "the game"
  # The window carries the data folder's icon for the window manager (set
  # just after the window opens).
  local icon props
  icon=$(identify -format '%w x %h' "$data/torvik.png") || fail "no icon picture in $data"
  for _ in $(seq 20); do
    props=$(timeout 5 xprop -id "$window" _NET_WM_ICON 2>&1)
    [[ $props == *"Icon ($icon)"* ]] && break
    sleep 0.1
  done
  [[ $props == *"Icon ($icon)"* ]] || fail "the game window has no icon of $icon: $(head -c 200 <<<"$props")"
  local size
  size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  [ "$size" = "$1x$2" ] || fail "the game window is $size, not $1x$2"
}

# shot still|moving NAME: awaits the picture, then saves it as NAME.png; it
# must show a picture (not one colour) that differs from the screenshot before.
last_signature=
shot() {
  local file="$out/$2$suffix.png"
  local colours signature
  await_picture "$1" "the $2 screenshot"
  convert "$scratch/now.ppm" "$file" || fail "cannot save $file"
  signature=$(identify -format '%k %#' "$file") || fail "cannot read $file"
  colours=${signature%% *}
  signature=${signature#* }
  [ "$colours" -ge "$min_colours" ] || fail "$2 is blank ($colours colours): $file"
  [ "$signature" != "$last_signature" ] || fail "$2 is the same picture as the screenshot before it: $file"
  last_signature=$signature
  echo "$2: $colours colours, $file"
}

# press_times KEY COUNT: as press, COUNT times, in one xdotool call.
press_times() {
  kill -0 "$app_pid" 2>/dev/null || fail "the game ended before the key $1"
  local -a chain=()
  for _ in $(seq "$2"); do chain+=(keydown "$1" sleep 0.15 keyup "$1" sleep 0.2); done
  timeout $((5 * $2)) xdotool "${chain[@]}" || fail "cannot press $1"
}

wait_exit() {
  for _ in $(seq 100); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid"
      local code=$?
      app_pid=
      [ "$code" -eq 0 ] || fail "the game ended with code $code"
      echo "the game quit"
      return
    fi
    sleep 0.1
  done
  fail "the game did not quit"
}

run() {
  local step n=0
  for step in "$@"; do
    n=$((n + 1))
    case $step in
      shot:*) shot still "${step#shot:}" ;;
      live:*) shot moving "${step#live:}" ;;
      await) await_picture still "the picture after the keys before step $n" ;;
      moving) await_picture moving "a moving picture after the keys before step $n" ;;
      key:*) press "${step#key:}" ;;
      keys:*) step=${step#keys:}; press_times "${step%%:*}" "${step#*:}" ;;
      hold:*) step=${step#hold:}; press "${step%%:*}" "${step#*:}" ;;
      wait:*) sleep "${step#wait:}" ;;
      exit) wait_exit ;;
      *) fail "unknown step $step" ;;
    esac
  done
}

# offer_levels LEVEL: the data.sav the game wrote when it quit, changed to
# offer levels 1 to LEVEL (byte 181: the highest level from 0, XOR-ed with
# 0xA6) with the tutorial pages off (byte 148).
offer_levels() {
  local file=$scratch/xdg/Torvik/data.sav
  [ "$(stat -c %s "$file" 2>/dev/null)" = 196 ] || fail "the game left no data.sav of 196 bytes in $file"
  put_byte() { printf "\\$(printf %03o "$2")" | dd of="$file" bs=1 seek="$1" conv=notrunc status=none; }
  put_byte 181 $((($1 - 1) ^ 0xA6))
  put_byte 148 0
}

# Mean red, green and blue of the ground at the left edge of a level's view.
ground_colour() {
  convert "$1" -gravity West -crop 15%x70%+0+0 +repage -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:
}

check_looks() {
  local i j name colour
  local -a colours
  for name in "${looks_shots[@]}"; do
    colour=$(ground_colour "$out/$name.png") || fail "cannot read $out/$name.png"
    colours+=("$colour")
    echo "$name: ground colour $colour"
  done
  for ((i = 0; i < ${#looks_shots[@]}; ++i)); do
    for ((j = i + 1; j < ${#looks_shots[@]}; ++j)); do
      awk -v a="${colours[i]}" -v b="${colours[j]}" -v m="$looks_margin" 'BEGIN {
        split(a, x, " "); split(b, y, " ")
        d = sqrt((x[1] - y[1]) ^ 2 + (x[2] - y[2]) ^ 2 + (x[3] - y[3]) ^ 2)
        printf "%.3f\n", d; exit !(d >= m) }' >"$scratch/distance" ||
        fail "${looks_shots[i]} and ${looks_shots[j]} look alike: ground colours $(cat "$scratch/distance") apart, under $looks_margin"
    done
  done
  echo "the levels of the ${#looks_shots[@]} looks differ"
}

for mode in "${modes[@]}"; do
  [[ $mode =~ ^([0-9]+)x([0-9]+)$ ]] || fail "not a display mode: $mode"
  width=${BASH_REMATCH[1]}
  height=${BASH_REMATCH[2]}
  suffix=-$mode
  [ "$mode" = "${modes[0]}" ] && suffix=
  start_game "$width" "$height"
  echo "--- $mode"
  last_signature=
  shown=
  run "${menu_steps[@]}"
  if [ -e "$data/tropic/tropic_1/tropic_1.s3d" ]; then
    run "${play_steps[@]}"
  else
    echo "no level 1 in $data: the game itself not played"
  fi
  run "${quit_steps[@]}"
  stop_display
  if [ -z "$suffix" ] && [ -e "$data/tropic/tropic_$looks_highest/tropic_$looks_highest.s3d" ]; then
    echo "--- $mode, levels of every look"
    offer_levels "$looks_highest"
    start_game "$width" "$height" keep
    last_signature=
    shown=
    run "${looks_steps[@]}"
    stop_display
    check_looks
  fi
done
echo "screens passed"
