# The mesh loader's seeds, and its own.
bash "$(dirname "${BASH_SOURCE[0]}")/x_mesh.sh" "$1"
cp "$(dirname "${BASH_SOURCE[0]}")"/x_mesh/* "$1/"
