#!/bin/sh
# Builds the release library for Linux and for 64-bit Windows, then runs the
# example host against each (the Windows one under Wine).
set -eu
cd "$(dirname "$0")/.."
sh tools/install-prerequisites.sh
for preset in linux windows; do
  cmake --preset "$preset" -DDORVANEU_BUILD_TESTS=OFF
  cmake --build --preset "$preset"
done
echo "== example host, Linux =="
build/linux/bin/example_host
echo "== example host, Windows (Wine) =="
cmake/wine-run.sh build/windows/bin/example_host.exe
echo "Release libraries: build/linux/bin/libdorvaneu.so build/windows/bin/dorvaneu.dll"
