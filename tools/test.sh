#!/bin/sh
# Builds and runs every test configuration: Linux, Linux with ASan+UBSan,
# Linux with TSan, and Windows under Wine; then builds the benchmarks and
# runs each of them once (a smoke run: no timing is judged).
set -eu
cd "$(dirname "$0")/.."
sh tools/install-prerequisites.sh
jobs=$(nproc)
for preset in linux linux-asan linux-tsan windows; do
  echo "== $preset =="
  cmake --preset "$preset" -DDORVANEU_BUILD_TESTS=ON
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$jobs"
done
echo "== benchmarks, smoke run =="
cmake --preset linux-bench -DDORVANEU_BUILD_TESTS=OFF
cmake --build --preset linux-bench
python3 bench/report.py --smoke
