# The level mazes of the content set, and a texture list made from one.
here=$(dirname "$0")/../../tools/content/levels
cp "$here"/tropic_0[1-8].txt "$1/" 2>/dev/null
printf '3\ntextures\\tropic\\mur.dds\nnotex\ntropic\\tropic_1\\lightmap0.tga\n' > "$1/list.tex"
true
