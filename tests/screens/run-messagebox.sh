#!/usr/bin/env bash
# Message boxes on a bare X server (Xvfb: no window manager, no X core
# fonts, so SDL's own box cannot be shown there): each box must be on the
# screen (the screen's pixels where its window is make a picture, not one
# colour), take the keyboard by itself, and answer the key pressed or the
# button clicked.
#
#   run-messagebox.sh PROBE OUT_DIR      (PROBE: torvik-messagebox-probe)
#
# Exit 0: passed; 77: skipped (no Xvfb); anything else: failed.
set -uo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed (tools/setup.sh installs it): skipped"
  exit 77
fi

probe=$(realpath "$1")
out=$2
min_colours=6

# name, MB_ type, what the user does ("key:KEYS" X key names, "click:2" the
# second of two buttons), the answer (IDOK 1, IDCANCEL 2, IDABORT 3,
# IDRETRY 4, IDIGNORE 5, IDYES 6, IDNO 7), caption, text.
cases=(
  "error-ok|0x10|key:Return|1|Error loading file|Cannot open levels\\tropic\\tropic_1\\tropic_1.s3d: the file is missing or damaged."
  "warning-escape|0x30|key:Escape|1|Torvik|Switching to the reference rasterizer, a software device that implements the entire feature set, but runs very slowly."
  "yesno-escape|0x24|key:Escape|7|Leave the game|Do you really want to leave the game?"
  "yesnocancel-default2|0x123|key:Return|7|Save|Save the high scores before leaving?"
  "okcancel-escape|0x1|key:Escape|2|Settings|The display mode cannot be set."
  "abortretryignore-tab|0x32|key:Tab key:Return|4|Can't load level|The level file is damaged."
  "retrycancel-click|0x5|click:2|2|Sound|The sound device is busy."
)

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

start_xvfb 1024x768x24

for entry in "${cases[@]}"; do
  IFS='|' read -r name type actions answer caption text <<<"$entry"
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$probe" "$type" "$caption" "$text" >"$scratch/$app_name.log" 2>&1 &
  app_pid=$!

  # The pointer goes away from the box: the keys must reach it all the same.
  wait_window "$name: the box"

  # The screen where the box is, once it is drawn (up to 10 s).
  file="$out/$name.png"
  for try in $(seq 20); do
    eval "$(timeout 5 xdotool getwindowgeometry --shell "$window")" || fail "$name: the box has no geometry"
    timeout 10 import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$file" || fail "$name: cannot capture"
    colours=$(identify -format '%k' "$file") || fail "$name: cannot read $file"
    [ "$colours" -ge "$min_colours" ] && break
    [ "$try" -eq 20 ] && fail "$name: the box is blank ($colours colours): $file"
    sleep 0.5
  done
  [ "$WIDTH" -ge 200 ] && [ "$HEIGHT" -ge 80 ] || fail "$name: the box is ${WIDTH}x${HEIGHT}"

  for action in $actions; do
    case $action in
      key:*) timeout 5 xdotool key "${action#key:}" || fail "$name: cannot press ${action#key:}" ;;
      # The second of two centred buttons: right of the middle, level with
      # the buttons' row near the bottom edge.
      click:2)
        timeout 5 xdotool mousemove --window "$window" $((WIDTH / 2 + 24)) $((HEIGHT - 26)) click 1 ||
          fail "$name: cannot click" ;;
      *) fail "unknown action $action" ;;
    esac
    sleep 0.2
  done

  for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "$name: the box did not close on $actions"
  wait "$app_pid"
  code=$?
  app_pid=
  [ "$code" -eq 0 ] || fail "$name: the probe ended with code $code"
  got=$(sed -n 's/^answer //p' "$scratch/$app_name.log")
  [ "$got" = "$answer" ] || fail "$name: answered '$got', expected $answer"
  echo "$name: ${WIDTH}x${HEIGHT}, $colours colours, answered $got ($file)"
done
echo "message boxes passed"
