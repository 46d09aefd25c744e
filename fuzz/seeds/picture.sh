# Small pictures of Debian packages (assimp-testmodels, libpng-dev, git).
for f in /usr/share/assimp/models/LWO/LWO2/white.bmp /usr/share/gitweb/static/git-favicon.png \
         /usr/share/doc/libpng-dev/examples/pngtest.png /usr/share/assimp/models/LWO/LWO2/boxuv.png; do
  [ -f "$f" ] && cp "$f" "$1/"
done
true
