#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (total budget split across them).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRELVANO_TESTS=OFF -DTRELVANO_FUZZ=ON >/dev/null
cmake --build build-fuzz
shopt -s nullglob
targets=(build-fuzz/bin/fuzz_*)
((${#targets[@]})) || exit 0
per=$(( seconds / ${#targets[@]} )); ((per > 5)) || per=5
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=fuzz/seeds/$name
  [ -d "$seeds" ] || seeds=
  echo "fuzzing $name for ${per}s"
  QT_QPA_PLATFORM=offscreen "$t" -max_total_time="$per" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=0 "$corpus" $seeds >build-fuzz/$name.log 2>&1 \
    || { tail -50 build-fuzz/$name.log; exit 1; }
done
