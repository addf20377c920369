#!/usr/bin/env bash
# Builds Trelvano into build/program and starts it from there.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELVANO_TESTS=OFF >/dev/null
cmake --build build
exec build/program/trelvano "$@"
