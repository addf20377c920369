#!/usr/bin/env bash
# Builds Trelvano with its tests and runs them; then builds the fuzz targets with clang and
# runs each briefly.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh --tests
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELVANO_TESTS=ON -DTRELVANO_BENCH=ON \
  -DTRELVANO_WERROR=ON >/dev/null
cmake --build build-test
(cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
tools/fuzz.sh "${FUZZ_SECONDS:-60}"
