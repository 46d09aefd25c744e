# Sourced by the screen scripts once `out` (the screenshot folder) and
# `app_name` (the program driven: its output goes to $scratch/$app_name.log,
# shown on failure) are set. The caller keeps the program's pid in app_pid.
# Without Xvfb the script is skipped (exit 77).
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed (tools/setup.sh installs it): skipped"
  exit 77
fi
for tool in xdotool xwininfo xprop import identify; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/setup.sh installs it)"; exit 1; }
done

mkdir -p "$out"
rm -f "$out"/*.png
scratch=$(mktemp -d)
xvfb_pid=
app_pid=
wm_pid=
finish() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT

fail() {
  echo "FAILED: $*"
  [ -s "$scratch/$app_name.log" ] && { echo "--- $app_name output:"; cat "$scratch/$app_name.log"; }
  exit 1
}

# start_xvfb WxHxD [Xvfb options...]: a display of its own (Xvfb picks a free
# number and writes it to fd 3); DISPLAY names it.
start_xvfb() {
  local screen=$1
  shift
  rm -f "$scratch/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  [ -s "$scratch/display" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
  export DISPLAY=":$(head -n1 "$scratch/display")"
}

# window_named TITLE: the id of a viewable window whose title is TITLE, if
# any. SDL's own message box names no process (no _NET_WM_PID) and this
# xdotool's search by name does not match its title, so xwininfo finds it.
window_named() {
  local id
  for id in $(timeout 5 xwininfo -root -tree 2>/dev/null | awk -v title="\"$1\":" 'index($0, title) { print $1 }'); do
    timeout 5 xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$id"; return; }
  done
}

# in_front WINDOW OTHER: whether WINDOW is stacked above OTHER (the windows
# on the root that hold them: under a window manager, their frames). Ids in
# hex or decimal.
in_front() {
  timeout 5 xwininfo -root -tree 2>/dev/null |
    awk -v a="$(printf '0x%x' "$1")" -v b="$(printf '0x%x' "$2")" '
      /^     0x/ { n++ } # on the root, topmost first
      /^ +0x/ { if ($1 == a) ia = n; if ($1 == b) ib = n }
      END { exit !(ia && ib && ia < ib) }'
}

# modal_hints WINDOW OWNER WHAT: fails unless WINDOW tells the window manager
# that it is a modal dialog of OWNER: WM_TRANSIENT_FOR names OWNER (ids in hex
# or decimal; xprop prints hex), _NET_WM_WINDOW_TYPE holds
# _NET_WM_WINDOW_TYPE_DIALOG and _NET_WM_STATE holds _NET_WM_STATE_MODAL.
modal_hints() {
  local props transient
  props=$(timeout 5 xprop -id "$1" WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _NET_WM_STATE 2>&1) ||
    fail "$3: cannot read its properties: $props"
  local line=${props//$'\n'/; }
  transient=$(sed -n 's/^WM_TRANSIENT_FOR(WINDOW): window id # \(0x[0-9a-fA-F]*\)$/\1/p' <<<"$props")
  [ -n "$transient" ] && [ $((transient)) -eq $(($2)) ] ||
    fail "$3: WM_TRANSIENT_FOR does not name $(printf '0x%x' "$2"): $line"
  grep -Eq '^_NET_WM_WINDOW_TYPE\(ATOM\) = (.*, )?_NET_WM_WINDOW_TYPE_DIALOG(,|$)' <<<"$props" ||
    fail "$3: _NET_WM_WINDOW_TYPE lacks _NET_WM_WINDOW_TYPE_DIALOG: $line"
  grep -Eq '^_NET_WM_STATE\(ATOM\) = (.*, )?_NET_WM_STATE_MODAL(,|$)' <<<"$props" ||
    fail "$3: _NET_WM_STATE lacks _NET_WM_STATE_MODAL: $line"
}

# not_responding: the titles the window manager shows, in
# _NET_WM_VISIBLE_NAME, for the windows it manages (_NET_CLIENT_LIST) that
# it marks as not answering it (openbox: "TITLE - [Not Responding]"), one a
# line; nothing when none is marked.
not_responding() {
  local id
  for id in $(timeout 5 xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/^.*# //p' | tr ',' ' '); do
    timeout 5 xprop -id "$id" _NET_WM_VISIBLE_NAME 2>/dev/null | sed -n 's/^[^=]*= //p' | grep -i 'not responding'
  done
}

# geometry WINDOW: its place on the screen in X, Y, WIDTH and HEIGHT (under a
# window manager too, where the frame holds the window).
geometry() {
  local info
  info=$(timeout 5 xwininfo -id "$1") || return
  X=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")
  Y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")
  WIDTH=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
  HEIGHT=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
  [ -n "$X" ] && [ -n "$Y" ] && [ -n "$WIDTH" ] && [ -n "$HEIGHT" ]
}

# wait_window WHAT [TITLE]: waits up to about 10 s for app_pid's visible
# window, or the one titled TITLE (its id in `window`); fails with "WHAT
# ended at start" or "no WHAT on the screen". Then moves the pointer away, so
# that it selects nothing.
wait_window() {
  window=
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || fail "$1 ended at start"
    if [ $# -gt 1 ]; then
      window=$(window_named "$2")
    else
      window=$(timeout 5 xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    fi
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no $1 on the screen"
  timeout 5 xdotool mousemove 0 0
}

# close_button WINDOW: the middle of the close button of WINDOW's frame in X
# and Y on the screen. openbox's title layout ends with it: a square centred
# in the title bar, its middle about half the bar's height from the frame's
# right edge.
close_button() {
  local extents right top bottom
  extents=$(timeout 5 xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
  IFS=', ' read -r _ right top bottom <<<"${extents:-0, 0, 0, 0}"
  [ "$top" -gt "$bottom" ] || fail "window $1 has no title bar (frame extents ${extents:-none})"
  geometry "$1" || fail "window $1 has no geometry"
  X=$((X + WIDTH + right - top / 2))
  Y=$((Y - top / 2))
}

# start_wm: openbox on DISPLAY (its pid in wm_pid, stopped by finish), once it
# has taken the screen (it names itself on the root window).
start_wm() {
  command -v openbox >/dev/null || fail "missing openbox (tools/setup.sh installs it)"
  # A client holds the display until openbox is on: Xvfb starts over when its
  # last client leaves, and drops the connections it is still setting up.
  timeout 20 xprop -root -spy >"$scratch/display-held" 2>&1 &
  local hold=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display-held" ] && break
    sleep 0.05
  done
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    if timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      kill "$hold" 2>/dev/null
      wait "$hold" 2>/dev/null
      return
    fi
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox ended at start: $(cat "$scratch/openbox.log")"
    sleep 0.1
  done
  fail "openbox did not take the screen"
}

# stop_display: the program, openbox and Xvfb of this run end.
stop_display() {
  local pid
  for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  app_pid= wm_pid= xvfb_pid=
}

# press KEY [HOLD]: held for HOLD seconds (a few frames by default, as the
# game reads the keyboard once a frame), then a pause for the game to act.
press() {
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended before the key $1"
  local hold=${2:-0.15}
  timeout $((5 + ${hold%.*})) xdotool keydown "$1" sleep "$hold" keyup "$1" sleep 0.2 || fail "cannot press $1"
}

# grab WINDOW FILE: the window's picture into FILE (PPM), its digest in `digest`.
digest=
grab() {
  timeout 10 import -window "$1" "ppm:$2" 2>/dev/null || fail "cannot capture window $1"
  digest=$(md5sum <"$2")
  digest=${digest%% *}
}

# await_picture still|moving WHAT [WINDOW]: waits for a picture of WINDOW
# (default: `window`) other than `shown` (the last one awaited), of at least
# min_colours colours and, for "still", the same on two captures in a row; it
# is left in $scratch/now.ppm and becomes `shown`. A slow machine may take
# long to load a level: up to 30 s.
shown=
await_picture() {
  local previous= colours start=$SECONDS
  while :; do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before $2"
    grab "${3:-$window}" "$scratch/now.ppm"
    if [ "$digest" != "$shown" ] && { [ "$1" = moving ] || [ "$digest" = "$previous" ]; }; then
      colours=$(identify -format '%k' "$scratch/now.ppm") || fail "cannot read the capture of $2"
      [ "$colours" -ge "$min_colours" ] && break
    fi
    previous=$digest
    [ $((SECONDS - start)) -lt 30 ] ||
      fail "$2 did not appear in 30 s: the picture stayed $([ "$digest" = "$shown" ] && echo "the one before" || echo "blank or moving")"
    sleep 0.05
  done
  shown=$digest
}
