#!/usr/bin/env bash
# Message boxes on X servers (Xvfb) of three kinds: bare (no window manager)
# with X core fonts, on which SDL could draw its own box but nothing would
# give it the keyboard; bare without core fonts, on which SDL cannot draw
# one; and under openbox, which shows SDL's own box (and, without core
# fonts, the drawn box). Each box must be on the screen (the screen's pixels
# where its window is make a picture, not one colour), take the keyboard by
# itself with the pointer away from it, answer the key pressed or the button
# clicked, stay in front of the window it belongs to and keep the keyboard
# when that window is clicked, and give the keyboard back to it when it
# closes. Under openbox a box that belongs to a window must tell the window
# manager so (WM_TRANSIENT_FOR names that window; a dialog window type and
# the modal state), and 8 s after a click on that window's close button no
# window of the probe may be marked as not responding.
#
#   run-messagebox.sh PROBE OUT_DIR      (PROBE: torvik-messagebox-probe)
#
# Screenshots: OUT_DIR/SERVER-CASE.png (SERVER: bare, bare-nofonts, openbox,
# openbox-nofonts).
# Exit 0: passed; 77: skipped (no Xvfb); anything else: failed.
set -uo pipefail

probe=$(realpath "$1")
out=$2
min_colours=4

# name, MB_ type, what the user does ("key:KEYS" X key names, "click:2" the
# second of two buttons of the drawn box; "owner:KEY": the box belongs to a
# window of the probe's, which must get KEY once the box is closed;
# "click:owner" a click on that window, after which the box must still be in
# front and have the keyboard; "close:owner" likewise on the close button of
# its title bar, which must not close it, nor have the window manager mark a
# window as not responding 8 s later), the
# answer (IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5, IDYES 6,
# IDNO 7), caption, text.
cases=(
  "error-ok|0x10|key:Return|1|Error loading file|Cannot open levels\\tropic\\tropic_1\\tropic_1.s3d: the file is missing or damaged."
  "warning-escape|0x30|key:Escape|1|Torvik|Switching to the reference rasterizer, a software device that implements the entire feature set, but runs very slowly."
  "yesno-escape|0x24|key:Escape|7|Leave the game|Do you really want to leave the game?"
  "yesno-return-owner|0x24|click:owner key:Return owner:x|6|Start again|Start the level again?"
  "yesno-close-owner|0x24|close:owner key:Return owner:x|6|Start again|Start the level again?"
  "okcancel-escape|0x1|key:Escape|2|Settings|The display mode cannot be set."
  "yesnocancel-default2|0x123|key:Return|7|Save|Save the high scores before leaving?"
  "abortretryignore-tab|0x32|key:Tab key:Return|4|Can't load level|The level file is damaged."
  "retrycancel-click|0x5|click:2|2|Sound|The sound device is busy."
)
# The cases every kind of server runs; the bare server with core fonts runs
# them all but those of a close button, which only a window manager draws.
key_cases="error-ok yesno-escape yesno-return-owner okcancel-escape"

app_name=probe
# shellcheck source=xvfb-common.sh
source "$(dirname "$0")/xvfb-common.sh"

# No display reachable although X11 is asked for: no box can be shown, the
# text goes to standard error and a Yes/No box answers No, at once.
DISPLAY=:32767 SDL_VIDEODRIVER=x11 timeout 20 "$probe" 0x4 "Question" "Go on?" >"$scratch/$app_name.log" 2>&1
grep -q '^answer 7$' "$scratch/$app_name.log" || fail "without a reachable display a Yes/No box must answer No"
grep -q '^Question: Go on?$' "$scratch/$app_name.log" || fail "without a reachable display the text must go to standard error"
# Each way of showing it says why it failed.
grep -q '^SDL cannot show the message box: .' "$scratch/$app_name.log" || fail "SDL's box failed without saying why"
grep -q '^The message box cannot be drawn either: .' "$scratch/$app_name.log" || fail "the drawn box failed without saying why"
echo "no display: answered No, text on standard error"

# run_case SERVER CASE: shows the box, checks its picture, acts, checks the answer.
run_case() {
  local server=$1 name type actions answer caption text action file colours owner_key='' got
  IFS='|' read -r name type actions answer caption text <<<"$2"
  local -a owner=()
  [[ " $actions " == *" owner:"* ]] && owner=(--owner)
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$probe" "${owner[@]}" "$type" "$caption" "$text" \
    >"$scratch/$app_name.log" 2>&1 &
  app_pid=$!

  # The pointer goes away from the box: the keys must reach it all the same.
  wait_window "$server $name: the box" "$caption"

  # The screen where the box is, once it is drawn (up to 10 s).
  file="$out/$server-$name.png"
  for try in $(seq 20); do
    geometry "$window" || fail "$server $name: the box has no geometry"
    timeout 10 import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$file" || fail "$server $name: cannot capture"
    colours=$(identify -format '%k' "$file") || fail "$server $name: cannot read $file"
    [ "$colours" -ge "$min_colours" ] && break
    [ "$try" -eq 20 ] && fail "$server $name: the box is blank ($colours colours): $file"
    sleep 0.5
  done
  [ "$WIDTH" -ge 200 ] && [ "$HEIGHT" -ge 80 ] || fail "$server $name: the box is ${WIDTH}x${HEIGHT}"
  local size=${WIDTH}x${HEIGHT}

  local owner_window='' marked='' marked_late='' answered_wm=''
  if [ ${#owner[@]} -gt 0 ]; then
    owner_window=$(window_named "Probe owner")
    [ -n "$owner_window" ] || fail "$server $name: no owner window"
    # The window manager must know whose box it is.
    if [ -n "$wm_pid" ]; then
      modal_hints "$window" "$owner_window" "$server $name: the box"
      marked=", a modal dialog of its owner"
    fi
  fi

  for action in $actions; do
    case $action in
      key:*) timeout 5 xdotool key "${action#key:}" || fail "$server $name: cannot press ${action#key:}" ;;
      # The second of two centred buttons: right of the middle, level with
      # the buttons' row near the bottom edge.
      click:2)
        timeout 5 xdotool mousemove --window "$window" $((WIDTH / 2 + 24)) $((HEIGHT - 26)) click 1 ||
          fail "$server $name: cannot click" ;;
      click:owner | close:owner)
        if [ "$action" = close:owner ]; then
          close_button "$owner_window"
          timeout 5 xdotool mousemove "$X" "$Y" click 1 mousemove 0 0 ||
            fail "$server $name: cannot click the owner's close button"
        else
          timeout 5 xdotool mousemove --window "$owner_window" 20 20 click 1 mousemove 0 0 ||
            fail "$server $name: cannot click the owner"
        fi
        # The window manager's answer to the click.
        sleep 0.5
        in_front "$window" "$owner_window" || fail "$server $name: the owner came in front of the box"
        if [ "$action" = close:owner ]; then
          # The close button makes the window manager ask the program whether
          # it still answers (openbox: within 8 s, then "[Not Responding]").
          sleep 7.5
          marked_late=$(not_responding)
          [ -z "$marked_late" ] || fail "$server $name: 8 s after the click on the owner's close button the" \
            "window manager shows ${marked_late//$'\n'/; }"
          answered_wm=", no window marked as not responding 8 s after the close button"
          in_front "$window" "$owner_window" || fail "$server $name: the owner came in front of the box"
        fi ;;
      owner:*) owner_key=${action#owner:} ;;
      *) fail "unknown action $action" ;;
    esac
  done

  # The answer (up to 5 s), then the owner's key.
  for _ in $(seq 50); do
    grep -q '^answer ' "$scratch/$app_name.log" && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  got=$(sed -n 's/^answer //p' "$scratch/$app_name.log")
  [ -n "$got" ] || fail "$server $name: the box did not close on $actions"
  [ "$got" = "$answer" ] || fail "$server $name: answered '$got', expected $answer"
  if [ -n "$owner_key" ]; then
    timeout 5 xdotool key "$owner_key" || fail "$server $name: cannot press $owner_key"
  fi
  # The probe waits up to 10 s for the owner's key.
  for _ in $(seq "$([ -n "$owner_key" ] && echo 120 || echo 50)"); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "$server $name: the probe did not end"
  wait "$app_pid"
  local code=$?
  app_pid=
  [ "$code" -eq 0 ] || fail "$server $name: the probe ended with code $code"
  if [ -n "$owner_key" ]; then
    grep -q '^owner closed$' "$scratch/$app_name.log" &&
      fail "$server $name: a close request reached the window the box belongs to while the box was up"
    grep -q '^owner key ' "$scratch/$app_name.log" ||
      fail "$server $name: the window under the box did not get the keyboard back"
    grep -q '^owner clicked$' "$scratch/$app_name.log" &&
      fail "$server $name: a click reached the window the box belongs to while the box was up"
  fi
  echo "$server $name: $size, $colours colours$marked$answered_wm, answered $got$([ -n "$owner_key" ] && echo ", the owner had the keyboard again") ($file)"
}

# run_server SERVER all|"NAME...": the cases on the display started.
run_server() {
  local entry name
  for entry in "${cases[@]}"; do
    name=${entry%%|*}
    if [ "$2" = all ]; then
      [[ $entry == *close:* ]] && continue
    else
      [[ " $2 " == *" $name "* ]] || continue
    fi
    run_case "$1" "$entry"
  done
  stop_display
}

# The default font path holds the core fonts (xfonts-base).
start_xvfb 1024x768x24
run_server bare all
# A font path of the server's built-in fonts only.
start_xvfb 1024x768x24 -fp built-ins
run_server bare-nofonts "$key_cases"
# Under a window manager the owner's close button too.
start_xvfb 1024x768x24
start_wm
run_server openbox "$key_cases yesno-close-owner"
# The drawn box under a window manager, clicked past.
start_xvfb 1024x768x24 -fp built-ins
start_wm
run_server openbox-nofonts "yesno-return-owner yesno-close-owner"
echo "message boxes passed"
