#!/usr/bin/env bash
# The game's first start (a player's folder without configmode.cfg) on an X
# server without a window manager: the "Settings" dialog opens, is closed by
# Return and, in a second run, by a click on "Play !"; then the game must
# have the keyboard (nothing but the platform gives it back there): Return
# skips the splash and Return on the main menu opens the level select. The
# first run then opens the dialog again from the options page, and the game
# must answer keys once it is closed. A third run closes the dialog by Return
# under openbox. The script never focuses a window itself.
#
#   run-firststart.sh GAME DATA_DIR OUT_DIR
#
# Screenshots: OUT_DIR/RUN-dialog.png, RUN-splash.png, RUN-menu.png and
# RUN-levelselect.png (RUN: return, click, openbox); return-options.png,
# return-options-dialog.png, return-menu-after-settings.png, return-quit.png.
# Exit 0: passed; 77: skipped (no Xvfb); anything else: failed.
set -uo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed (tools/setup.sh installs it): skipped"
  exit 77
fi

game=$(realpath "$1")
data=$(realpath "$2")
out=$3
min_colours=16
# The "Play !" button's face (Dear ImGui's light style over the dialog's
# background): the one patch of that colour in the dialog's lower part.
button_colour='#AACCF4'

app_name=game
# shellcheck source=xvfb-common.sh
source "$(dirname "$0")/xvfb-common.sh"

# await_still WHAT FILE: waits for a still picture of the game window
# (game_window) other than the last one awaited; saves it as FILE.
game_window=
await_still() {
  await_picture still "$1" "$game_window"
  convert "$scratch/now.ppm" "$2" || fail "cannot save $2"
  echo "$1: $2"
}

# close_dialog RUN return|click: waits for the "Settings" dialog to show its
# "Play !" button, found in the lower 40 % of the dialog's picture, and
# closes the dialog with Return or a click on it.
close_dialog() {
  local run=$1 how=$2 shot="$out/$1-dialog.png" size top button x y
  wait_window "the Settings dialog" Settings
  local dialog=$window
  for try in $(seq 40); do
    timeout 10 import -window "$dialog" "$shot" 2>/dev/null || fail "cannot capture the dialog"
    size=$(identify -format '%wx%h' "$shot") || fail "cannot read $shot"
    top=$((${size#*x} * 60 / 100))
    button=$(convert "$shot" -crop "${size%x*}x$((${size#*x} - top))+0+$top" +repage -fill black -fuzz 3% \
      +opaque "$button_colour" -format '%@' info: 2>/dev/null)
    # %@ of a picture without the colour is 0x0 or the whole crop.
    [[ $button =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -ge 20 ] &&
      [ "${BASH_REMATCH[1]}" -le 200 ] && break
    [ "$try" -eq 40 ] && fail "$run: no \"Play !\" button in the dialog ($button): $shot"
    sleep 0.25
  done
  x=$((BASH_REMATCH[3] + BASH_REMATCH[1] / 2))
  y=$((top + BASH_REMATCH[4] + BASH_REMATCH[2] / 2))
  echo "$run: the dialog, \"Play !\" at $x,$y: $shot"

  case $how in
    return) press Return ;;
    # Then the pointer away again, so that it selects no menu line.
    click) timeout 5 xdotool mousemove --window "$dialog" "$x" "$y" click 1 mousemove 0 0 || fail "cannot click" ;;
  esac
  for _ in $(seq 100); do
    [ -z "$(window_named Settings)" ] && break
    sleep 0.1
  done
  [ -z "$(window_named Settings)" ] || fail "$run: the dialog did not close on $how"
  echo "$run: the dialog closed"
}

# first_start RUN return|click [wm]: the first start up to the level select.
first_start() {
  local run=$1
  start_xvfb 800x600x24 -r
  [ "${3:-}" = wm ] && start_wm
  rm -rf "$scratch/xdg"
  mkdir -p "$scratch/xdg"
  (cd "$data" && exec env XDG_DATA_HOME="$scratch/xdg" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game") \
    >"$scratch/$app_name.log" 2>&1 &
  app_pid=$!
  close_dialog "$run" "$2"

  wait_window "the game" Torvik
  game_window=$window
  shown=
  await_still "$run: the splash" "$out/$run-splash.png"
  press Return
  await_still "$run: the main menu" "$out/$run-menu.png"
  press Return
  await_still "$run: the level select" "$out/$run-levelselect.png"
}

# settings_again RUN: from the level select, the options page's first line
# opens the dialog in the running game; once it is closed by Return, the game
# with its new device shows the main menu, where Escape opens the quit page.
settings_again() {
  local run=$1
  press Escape
  await_still "$run: the main menu again" "$out/$run-menu-again.png"
  press Down
  press Down
  press Down
  press Return
  await_still "$run: the options" "$out/$run-options.png"
  press Return
  close_dialog "$run-options" return
  await_still "$run: the main menu after the settings" "$out/$run-menu-after-settings.png"
  press Escape
  await_still "$run: the quit page" "$out/$run-quit.png"
}

first_start return return
settings_again return
stop_display
first_start click click
stop_display
first_start openbox return wm
stop_display
echo "first start passed"
