#!/bin/sh
# Builds and runs every test configuration: Linux, Linux with ASan+UBSan,
# Linux with TSan, and Windows under Wine.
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
