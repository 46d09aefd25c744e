#!/usr/bin/env bash
# The game program on a real X server (Xvfb), driven by real X input
# (xdotool): screenshots of the splash, the menu, the high scores and, once
# the data folder has levels, level 1. Each screenshot must show a picture
# (not one colour) that differs from the one before.
#
#   run-screens.sh GAME DATA_DIR OUT_DIR
#
# Exit 0: passed; 77: skipped (no Xvfb); anything else: failed.
set -uo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed (tools/setup.sh installs it): skipped"
  exit 77
fi

game=$(realpath "$1")
data=$(realpath "$2")
out=$3

# The run, one step a word: "shot:NAME" saves OUT_DIR/NAME.png and checks it,
# "key:KEY" presses and releases a key (X key names), "hold:KEY:SECONDS"
# holds it down that long, "wait:SECONDS" waits,
# "exit" waits for the program to end by itself.
menu_steps=(
  wait:1.5 shot:splash
  key:Return wait:1.5 shot:menu
  key:Down key:Return wait:1 shot:highscores
  key:space wait:1 key:Up
)
# A game of level 1: PLAY, level 1, the get-ready page (a tutorial page on
# level 1), a walk down the first corridor, the pause page, "YES" to leave
# the game, then the high scores.
play_steps=(
  key:Return wait:1 key:Return wait:4 shot:level1-start
  key:Return wait:1 hold:Down:1.5 shot:level1
  key:Escape wait:1 shot:pause
  key:Down key:Return wait:1.5 shot:menu-after-game
  key:Down key:Return wait:1 shot:highscores-after-game
  key:space wait:1 key:Up
)
quit_steps=(
  key:Escape wait:1 shot:quit key:Down key:Return exit
)
min_colours=16

for tool in xdotool import identify; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/setup.sh installs it)"; exit 1; }
done

mkdir -p "$out"
rm -f "$out"/*.png
scratch=$(mktemp -d)
xvfb_pid=
game_pid=
finish() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT

fail() {
  echo "FAILED: $*"
  [ -s "$scratch/game.log" ] && { echo "--- game output:"; cat "$scratch/game.log"; }
  exit 1
}

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
[ -s "$scratch/display" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$(head -n1 "$scratch/display")"

# The player's folder with the display settings already chosen (a 640 x 480
# window, 32-bit colour), so that the "Settings" dialog does not open.
mkdir -p "$scratch/xdg/Torvik"
printf '0\n640\n480\n1\n22\n\n' >"$scratch/xdg/Torvik/configmode.cfg"

(cd "$data" && exec env XDG_DATA_HOME="$scratch/xdg" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game") \
  >"$scratch/game.log" 2>&1 &
game_pid=$!

window=
for _ in $(seq 100); do
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended at start"
  window=$(timeout 5 xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no game window"
# The pointer out of the window, so that it selects no menu line.
timeout 5 xdotool mousemove 0 0
timeout 5 xdotool windowfocus --sync "$window" || fail "cannot focus the game window"

last_signature=
# A slow machine may show the picture late: up to 10 s for it to appear.
shot() {
  local file="$out/$1.png"
  local colours signature tries=0
  while :; do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the $1 screenshot"
    timeout 10 import -window "$window" "$file" || fail "cannot capture $1"
    colours=$(identify -format '%k' "$file") || fail "cannot read $file"
    signature=$(identify -format '%#' "$file")
    [ "$colours" -ge "$min_colours" ] && [ "$signature" != "$last_signature" ] && break
    tries=$((tries + 1))
    if [ "$tries" -ge 20 ]; then
      [ "$colours" -ge "$min_colours" ] || fail "$1 is blank ($colours colours): $file"
      fail "$1 is the same picture as the screenshot before it: $file"
    fi
    sleep 0.5
  done
  last_signature=$signature
  echo "$1: $colours colours, $file"
}

# press KEY [SECONDS]: held for a few frames at least, as the game reads the
# keyboard state once a frame.
press() {
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the key $1"
  timeout 5 xdotool keydown "$1" && sleep "${2:-0.15}" && timeout 5 xdotool keyup "$1" || fail "cannot press $1"
  sleep 0.2
}

wait_exit() {
  for _ in $(seq 100); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
      wait "$game_pid"
      local code=$?
      game_pid=
      [ "$code" -eq 0 ] || fail "the game ended with code $code"
      echo "the game quit"
      return
    fi
    sleep 0.1
  done
  fail "the game did not quit"
}

run() {
  local step
  for step in "$@"; do
    case $step in
      shot:*) shot "${step#shot:}" ;;
      key:*) press "${step#key:}" ;;
      hold:*) step=${step#hold:}; press "${step%%:*}" "${step#*:}" ;;
      wait:*) sleep "${step#wait:}" ;;
      exit) wait_exit ;;
      *) fail "unknown step $step" ;;
    esac
  done
}

run "${menu_steps[@]}"
if [ -e "$data/tropic/tropic_1/tropic_1.s3d" ]; then
  run "${play_steps[@]}"
else
  echo "no level 1 in $data: the game itself not played"
fi
run "${quit_steps[@]}"
echo "screens passed"
