#!/usr/bin/env bash
# The game's first start (a player's folder without configmode.cfg) on an X
# server without a window manager: the "Settings" dialog opens and, after a
# click on the game's window beside it (the dialog must stay in front), is
# closed by Return and, in a second run, by a click on "Play !"; then the game
# must have the keyboard (nothing but the platform gives it back there):
# Return skips the splash and Return on the main menu opens the level select.
# The first run then opens the dialog again from the options page, clicks the
# game's window and closes the dialog by Return, and the game must answer
# keys. Under openbox, where a click raises the window it lands on, every
# dialog must tell the window manager that it is the game window's modal
# dialog (WM_TRANSIENT_FOR, a dialog window type, the modal state). There a
# third run closes the dialog by Return alone; then, with no dialog up, a
# click on the close button in the game window's title bar must end the game
# with code 0, data.sav written in the player's folder. A fourth does as the
# first, but after each click on the game's window it clicks the close button
# in its title bar: the game and the dialog must stay (8 s after the first
# such click no window of the game may be marked as not responding), and once
# the dialog is closed by Return the game must answer keys. A fifth does as
# the second. The script never focuses a window itself.
#
#   run-firststart.sh GAME DATA_DIR OUT_DIR
#
# Screenshots in OUT_DIR, RUN being return, click, openbox, openbox-return or
# openbox-click: RUN-dialog.png, RUN-splash.png, RUN-menu.png and
# RUN-levelselect.png; but for openbox, RUN-dialog-in-front.png (the screen
# after the click on the game's window); for openbox also RUN-close.png (the
# screen before the click on the close button); for return and openbox-return
# also RUN-menu-again.png, RUN-options.png, RUN-options-dialog.png,
# RUN-options-dialog-in-front.png, RUN-menu-after-settings.png, RUN-quit.png;
# for openbox-return also RUN-dialog-after-close.png and
# RUN-options-dialog-after-close.png (the screen after the click on the close
# button).
# Exit 0: passed; 77: skipped (no Xvfb); anything else: failed.
set -uo pipefail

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

# Set once a run has waited after a close click for the window manager's verdict.
wm_answer_checked=

# await_still WHAT FILE: waits for a still picture of the game window
# (game_window) other than the last one awaited; saves it as FILE.
game_window=
await_still() {
  await_picture still "$1" "$game_window"
  convert "$scratch/now.ppm" "$2" || fail "cannot save $2"
  echo "$1: $2"
}

# click_game RUN DIALOG [close]: a click on the game's window near its top
# left corner, away from the dialog (centred on it), or ("close") on the close
# button of its title bar; the dialog must stay in front of the game's window
# and, after the close button, the game and the dialog must stay on. Saves the
# screen as OUT/RUN-dialog-in-front.png (RUN-dialog-after-close.png).
click_game() {
  local run=$1 dialog=$2 owner shot="$out/$1-dialog-in-front.png" what="the game's window"
  wait_window "the game" Torvik
  owner=$window
  in_front "$dialog" "$owner" || fail "$run: the dialog is not in front of the game's window before the click"
  if [ "${3:-}" = close ]; then
    shot="$out/$run-dialog-after-close.png"
    what="the game's close button"
    close_button "$owner"
    timeout 5 xdotool mousemove "$X" "$Y" click 1 mousemove 0 0 || fail "cannot click"
  else
    timeout 5 xdotool mousemove --window "$owner" 20 20 click 1 mousemove 0 0 || fail "cannot click"
  fi
  # A window manager raises what it is given a click on: the order must hold.
  for _ in $(seq 3); do
    sleep 0.2
    in_front "$dialog" "$owner" || {
      timeout 10 import -window root "$shot" 2>/dev/null
      fail "$run: the click on $what put the game's window in front of the dialog: $shot"
    }
  done
  # The first close click of a run: 8 s later, when openbox has given up
  # waiting for an answer, no window of the game is marked as not responding.
  local marked='' answered=''
  if [ "${3:-}" = close ] && [ -z "$wm_answer_checked" ]; then
    wm_answer_checked=yes
    sleep 7.4
    marked=$(not_responding)
    in_front "$dialog" "$owner" || fail "$run: the game's window came in front of the dialog after the click on $what"
    answered=", no window marked as not responding 8 s later"
  fi
  timeout 10 import -window root "$shot" 2>/dev/null || fail "cannot capture the screen"
  [ -z "$marked" ] ||
    fail "$run: 8 s after the click on $what the window manager shows ${marked//$'\n'/; }: $shot"
  kill -0 "$app_pid" 2>/dev/null || fail "$run: the game ended on a click on $what while the dialog was up: $shot"
  [ -n "$(window_named Settings)" ] || fail "$run: the dialog closed on a click on $what: $shot"
  echo "$run: the dialog in front after a click on $what$answered: $shot"
}

# close_dialog RUN return|click [game] [close]: waits for the "Settings"
# dialog to show its "Play !" button, found in the lower 40 % of the dialog's
# picture, (with "game": clicks the game's window first, with "close" then
# its close button, see click_game) and closes the dialog with Return or a
# click on the button. Under openbox the dialog must be marked as the game
# window's modal dialog.
close_dialog() {
  local run=$1 how=$2 shot="$out/$1-dialog.png" size top button x y opt
  wait_window "the Settings dialog" Settings
  local dialog=$window
  if [ -n "$wm_pid" ]; then
    wait_window "the game" Torvik
    modal_hints "$dialog" "$window" "$run: the Settings dialog"
    echo "$run: the dialog is marked as the game window's modal dialog"
  fi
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
  for opt in "${@:3}"; do
    case $opt in
      game) click_game "$run" "$dialog" ;;
      close) click_game "$run" "$dialog" close ;;
      *) fail "close_dialog: unknown option $opt" ;;
    esac
  done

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

# first_start RUN return|click [game] [close] [wm]: the first start up to the
# level select; "game": a click on the game's window while the dialog is up,
# "close": then on its close button (under openbox); "wm": under openbox.
first_start() {
  local run=$1 how=$2 wm='' opt after=
  local -a clicks=()
  for opt in "${@:3}"; do
    case $opt in
      game) clicks+=(game) ;;
      close)
        clicks+=(close)
        after=" (its close button clicked while the dialog was up)" ;;
      wm) wm=yes ;;
      *) fail "first_start: unknown option $opt" ;;
    esac
  done
  start_xvfb 800x600x24 -r
  [ -n "$wm" ] && start_wm
  wm_answer_checked=
  rm -rf "$scratch/xdg"
  mkdir -p "$scratch/xdg"
  (cd "$data" && exec env XDG_DATA_HOME="$scratch/xdg" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game") \
    >"$scratch/$app_name.log" 2>&1 &
  app_pid=$!
  close_dialog "$run" "$how" "${clicks[@]}"

  wait_window "the game$after" Torvik
  game_window=$window
  shown=
  await_still "$run: the splash$after" "$out/$run-splash.png"
  press Return
  await_still "$run: the main menu" "$out/$run-menu.png"
  press Return
  await_still "$run: the level select" "$out/$run-levelselect.png"
}

# settings_again RUN [game] [close]: from the level select, the options
# page's first line opens the dialog in the running game ("game": then a
# click on the game's window, "close": on its close button); once it is
# closed by Return, the game with its new device shows the main menu, where
# Escape opens the quit page.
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
  close_dialog "$run-options" return "${@:2}"
  await_still "$run: the main menu after the settings$([[ " $* " == *" close "* ]] &&
    echo " (the close button clicked while the dialog was up)")" "$out/$run-menu-after-settings.png"
  press Escape
  await_still "$run: the quit page" "$out/$run-quit.png"
}

# close_game RUN: with no dialog up, a click on the close button of the game
# window's frame ends the game with code 0, and the player's options and
# scores are saved: data.sav, removed first, is there again. Saves the screen
# before the click as OUT/RUN-close.png.
close_game() {
  local run=$1 shot="$out/$1-close.png" save="$scratch/xdg/Torvik/data.sav" code
  close_button "$game_window"
  timeout 10 import -window root "$shot" 2>/dev/null || fail "cannot capture the screen"
  rm -f "$save"
  timeout 5 xdotool mousemove "$X" "$Y" click 1 mousemove 0 0 || fail "cannot click"
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "$run: the game did not end on a click on its close button at $X,$Y: $shot"
  wait "$app_pid"
  code=$?
  app_pid=
  [ "$code" -eq 0 ] || fail "$run: the game ended with code $code on a click on its close button"
  [ -s "$save" ] || fail "$run: the game ended on a click on its close button without writing $save"
  echo "$run: the game ended on a click on its close button at $X,$Y, code 0, data.sav written: $shot"
}

# Without a window manager the click on the game's window changes nothing.
first_start return return game
settings_again return game
stop_display
first_start click click game
stop_display
first_start openbox return wm
close_game openbox
stop_display
first_start openbox-return return game close wm
settings_again openbox-return game close
stop_display
first_start openbox-click click game wm
stop_display
echo "first start passed"
