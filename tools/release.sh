#!/bin/sh
# Builds the release library for Linux and for 64-bit Windows, runs the
# example host against each (the Windows one under Wine), then packs each
# install tree into a release archive in build/release and checks the
# library inside it.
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

echo "== release archives =="
rm -rf build/release
for preset in windows linux; do
  cpack --config "build/$preset/CPackConfig.cmake" -B build/release
done
rm -rf build/release/_CPack_Packages

# The archived (stripped) library still exports exactly the names of the
# definition file, the DLL still imports only Windows system DLLs, and the
# example host passes with it.
check_archive() { # <archive> <library in it> <pe|elf> <tool> <host> "<runtimes>" [runner]
  archive=$1 library=$2 kind=$3 tool=$4 host=$5 runtimes=$6
  shift 6
  check=build/release/check
  rm -rf "$check"
  mkdir "$check"
  cmake -E chdir "$check" cmake -E tar xf "../$archive"
  module="$check/$(ls "$check")/$library"
  cmake -DMODULE="$module" -DDEF_FILE=src/exports/dorvaneu.def -DKIND="$kind" -DTOOL="$tool" \
    -P tests/exports/check_module_exports.cmake
  # The example host loads the library and both stand-in runtimes (the
  # second one for the binding settings) from its own folder; the runtimes
  # are a list of paths without spaces.
  cp "$host" $runtimes "$(dirname "$module")/"
  "$@" "$(dirname "$module")/$(basename "$host")"
  rm -rf "$check"
}
windows=$(cd build/release && ls dorvaneu-*-win64.zip)
linux=$(cd build/release && ls dorvaneu-*-linux-*.tar.gz)
echo "== $windows =="
cmake -E chdir build/release cmake -E tar tf "$windows"
check_archive "$windows" bin/dorvaneu.dll pe x86_64-w64-mingw32-objdump \
  build/windows/bin/example_host.exe "build/windows/bin/zkrt.dll build/windows/bin/zkrt_second.dll" \
  cmake/wine-run.sh
echo "== $linux =="
cmake -E chdir build/release cmake -E tar tf "$linux"
check_archive "$linux" lib/libdorvaneu.so elf nm build/linux/bin/example_host \
  "build/linux/bin/libzkrt.so build/linux/bin/libzkrt_second.so"

echo "Release libraries: build/linux/bin/libdorvaneu.so build/windows/bin/dorvaneu.dll"
echo "Release archives: build/release/$windows build/release/$linux (with .sha256 files)"
