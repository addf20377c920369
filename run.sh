#!/usr/bin/env bash
# Builds Trelvano, installs its program folder per user outside the source and build trees
# (default ~/.local/share/trelvano/program) and starts it from there. The data folder is
# created beside the program folder, so a rebuild, `rm -rf build` or `git clean` never
# touches patient data.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELVANO_TESTS=OFF >/dev/null
cmake --build build
ziel="${TRELVANO_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/trelvano}"
cmake --install build --prefix "$ziel" >/dev/null
# Earlier versions of this script ran the program from build/program, with its data folder
# in build/: a pointer there to a shared data folder is carried over, else such data are
# copied once to the new place (the old folders stay as they are).
tools/alte_daten.sh build "$ziel"
exec "$ziel/program/trelvano" "$@"
