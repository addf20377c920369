#!/usr/bin/env bash
# Builds Trelvano with its tests and runs them; then builds the fuzz targets with clang and
# runs each briefly.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh --tests
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELVANO_TESTS=ON -DTRELVANO_BENCH=ON \
  -DTRELVANO_WERROR=ON >/dev/null
cmake --build build-test
(cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" \
  --output-junit ctest-ergebnis.xml)
tools/fuzz.sh "${FUZZ_SECONDS:-60}"
# Last, the tests that did not run: CTest's summary counts them among the passed.
ergebnis=build-test/ctest-ergebnis.xml
skipped=$(grep -o -m1 'skipped="[0-9]*"' "$ergebnis" | tr -dc '0-9')
echo "Skipped tests: $skipped"
sed -n 's/.*<testcase name="\([^"]*\)".*status="notrun".*/  \1/p' "$ergebnis"
