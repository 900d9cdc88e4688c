#!/bin/sh
# Builds and runs every test configuration: Linux, Linux with ASan+UBSan,
# Linux with TSan, and Windows under Wine; then fuzzes each fuzz target for a
# bounded time (linux-fuzz, clang); then builds the benchmarks and runs each
# of them once (a smoke run: no timing is judged).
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
# The fuzz targets, built with clang and libFuzzer, each run for a bounded
# time on a copy of its corpus; their figures join the reliability table.
echo "== linux-fuzz =="
cmake --preset linux-fuzz
cmake --build --preset linux-fuzz
rm -rf build/linux-fuzz/reliability
python3 tools/fuzz_run.py --seconds 45
echo "== reliability table =="
mkdir -p docs
python3 tools/reliability_table.py > docs/reliability.md
cat docs/reliability.md
echo "== benchmarks, smoke run =="
cmake --preset linux-bench -DDORVANEU_BUILD_TESTS=OFF
cmake --build --preset linux-bench
python3 bench/report.py --smoke
