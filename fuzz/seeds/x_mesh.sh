# Small .x files of Debian's assimp-testmodels: text, binary and compressed.
models=/usr/share/assimp/models/X
for f in test_cube_text.x test_cube_binary.x test_cube_compressed.x test.x kwxport_test_cubewithvcolors.x; do
  [ -f "$models/$f" ] && cp "$models/$f" "$1/"
done
true
