# Small maze maps from torvik-mazemap (built beside the fuzz targets), their
# lightmaps, light grid and visibility left out to keep them small.
set -e
out=$1
mazemap=build-fuzz/tools/mazemap/torvik-mazemap
[ -x "$mazemap" ] || exit 0
work=$(mktemp -d)
printf '#####\n#P.T#\n#####\n' >"$work/a.txt"
printf '#######\n#P.0.X#\n#.#D#@#\n#p B *#\n#######\n' >"$work/b.txt"
printf '######\n#PCLR#\n#~!=G#\n######\n' >"$work/c.txt"
for m in a b c; do
  "$mazemap" "$work/$m.txt" "$work/$m.bsp"
  python3 - "$work/$m.bsp" "$out/maze_$m.bsp" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
lumps = [struct.unpack_from('<ii', data, 8 + 8 * i) for i in range(17)]
out = bytearray(data[:144])
for i, (offset, length) in enumerate(lumps):
    if i in (14, 15, 16):
        length = 0
    while len(out) % 4:
        out.append(0)
    struct.pack_into('<ii', out, 8 + 8 * i, len(out), length)
    out += data[offset:offset + length]
open(sys.argv[2], 'wb').write(out)
PY
done
rm -rf "$work"
