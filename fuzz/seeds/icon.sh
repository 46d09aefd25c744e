# Small pictures of Debian packages (git's favicon, assimp-testmodels).
for f in /usr/share/gitweb/static/git-favicon.png /usr/share/assimp/models/LWO/LWO2/white.bmp; do
  [ -f "$f" ] && cp "$f" "$1/"
done
true
