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
  # The reliability tests leave their figures here for the table.
  rm -rf "build/$preset/reliability"
  mkdir -p "build/$preset/reliability"
  DORVANEU_RELIABILITY_LOG="$PWD/build/$preset/reliability" ctest --preset "$preset" -j "$jobs"
done
echo "== reliability table =="
python3 tools/reliability_table.py > docs/reliability.md
cat docs/reliability.md
echo "== benchmarks, smoke run =="
cmake --preset linux-bench -DDORVANEU_BUILD_TESTS=OFF
cmake --build --preset linux-bench
python3 bench/report.py --smoke
