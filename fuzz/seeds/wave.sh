# One of alsa-utils' test sounds.
f=/usr/share/sounds/alsa/Front_Left.wav
[ -f "$f" ] && cp "$f" "$1/"
true
