#!/bin/sh
# Runs the static checks first (tools/check.sh: format, clang-tidy,
# cppcheck), then builds and runs every test configuration: Linux, Linux with
# ASan+UBSan, Linux with TSan, and Windows under Wine; then fuzzes each fuzz
# target for a bounded time (linux-fuzz, clang) and writes the reliability
# table; then builds the benchmarks and runs each of them once (a smoke run:
# no timing is judged). Every build treats a compiler warning in the
# project's code as an error.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-prerequisites.sh
jobs=$(nproc)
echo "== static checks =="
sh tools/check.sh
for preset in linux linux-asan linux-tsan windows; do
  echo "== $preset =="
  cmake --preset "$preset" -DDORVANEU_BUILD_TESTS=ON -DDORVANEU_WARNINGS_AS_ERRORS=ON
  cmake --build --preset "$preset"
  # The reliability tests leave their figures here for the table.
  rm -rf "build/$preset/reliability"
  mkdir -p "build/$preset/reliability"
  DORVANEU_RELIABILITY_LOG="$PWD/build/$preset/reliability" ctest --preset "$preset" -j "$jobs"
done
# The fuzz targets, built with clang and libFuzzer, each run for a bounded
# time on a copy of its corpus; their figures join the reliability table.
echo "== linux-fuzz =="
cmake --preset linux-fuzz -DDORVANEU_WARNINGS_AS_ERRORS=ON
cmake --build --preset linux-fuzz
rm -rf build/linux-fuzz/reliability
python3 tools/fuzz_run.py --seconds 45
echo "== reliability table =="
mkdir -p docs
python3 tools/reliability_table.py > docs/reliability.md
cat docs/reliability.md
echo "== benchmarks, smoke run =="
cmake --preset linux-bench -DDORVANEU_BUILD_TESTS=OFF -DDORVANEU_WARNINGS_AS_ERRORS=ON
cmake --build --preset linux-bench
python3 bench/report.py --smoke
