#!/bin/sh
# Builds the release library for Linux and for 64-bit Windows in folders of
# their own (build/release-linux, build/release-windows: the test command's
# builds are never touched), runs the example host against each (the Windows
# one under Wine), builds the library a second time in another folder to
# show that the build is reproducible, then packs each install tree into a
# release archive in build/release and checks the library inside it: its
# exports and imports, its hardening, and the example host built from the
# archive against it.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-prerequisites.sh release
for platform in linux windows; do
  cmake --preset "release-$platform"
  cmake --build --preset "release-$platform"
done
echo "== example host, Linux =="
build/release-linux/bin/example_host
echo "== example host, Windows (Wine) =="
cmake/wine-run.sh build/release-windows/bin/example_host.exe

# The same sources built in a folder of another name and depth give
# byte-identical libraries (no build path, no time stamp in them).
echo "== reproducible build =="
for platform in linux windows; do
  case $platform in
    linux) targets=dorvaneu libraries=bin/libdorvaneu.so.1.0.0 ;;
    windows) targets="dorvaneu dorvaneu_msvc_import_library" libraries="bin/dorvaneu.dll src/dorvaneu.lib" ;;
  esac
  again=build/release-again/second-$platform-build
  cmake --preset "release-$platform" -B "$again" >/dev/null
  cmake --build "$again" --target $targets >/dev/null
  for library in $libraries; do
    cmp "build/release-$platform/$library" "$again/$library"
    echo "identical: $library"
  done
done
rm -rf build/release-again

echo "== release archives =="
rm -rf build/release
for platform in windows linux; do
  cpack --config "build/release-$platform/CPackConfig.cmake" -B build/release
done
rm -rf build/release/_CPack_Packages

# The archived (stripped) library still exports exactly the names of the
# definition file (the shared object under its version node), the DLL still
# imports only Windows system DLLs and carries its version resource, the
# MSVC import library names exactly those exports, the library is built
# hardened, and the example host, built from the archive's own copy of its
# sources against the archived library, passes.
cached() { sed -n "s/^$1:STATIC=//p" build/release-windows/CMakeCache.txt; }
version=$(cached CMAKE_PROJECT_VERSION)
check_archive() { # <archive> <library in it> <pe|elf> <tool> [<library before stripping> <toolchain> <emulator>]
  archive=$1 library=$2 kind=$3 tool=$4
  check=build/release/check
  rm -rf "$check"
  mkdir "$check"
  cmake -E chdir "$check" cmake -E tar xf "../$archive"
  tree="$check/$(ls "$check")"
  module="$tree/$library"
  cmake -DMODULE="$module" -DDEF_FILE=src/exports/dorvaneu.def -DKIND="$kind" -DTOOL="$tool" \
    -DVERSION_NODE="DORVANEU_${version%%.*}.0" -P tests/exports/check_module_exports.cmake
  # The shared object's hardening shows in the archived file itself; the
  # DLL's stack protector is read from its symbol table, which stripping
  # removes (and nothing else), so the DLL is read as it was before.
  case $kind in
    elf) hardening="-DREADELF=readelf -DNM=nm -DFORTIFIED=ON" ;;
    pe) hardening="-DOBJDUMP=$tool -DNM=x86_64-w64-mingw32-nm" ;;
  esac
  cmake -DMODULE="${5:-$module}" -DKIND="$kind" $hardening -P tests/exports/check_module_hardening.cmake
  [ -f "$tree/lib/pkgconfig/dorvaneu.pc" ] && [ -f "$tree/share/doc/dorvaneu/examples/host/main.cpp" ]
  if [ "$kind" = pe ]; then
    cmake -DMODULE="$module" -DWINDRES=x86_64-w64-mingw32-windres -DVERSION="$version" \
      -DDESCRIPTION="$(cached CMAKE_PROJECT_DESCRIPTION)" -DLICENSE=LICENSE \
      -P tests/exports/check_version_resource.cmake
    cmake -DLIBRARY="$tree/lib/dorvaneu.lib" -DDEF_FILE=src/exports/dorvaneu.def -DDLL="$module" \
      -DNM=x86_64-w64-mingw32-nm -DOBJDUMP="$tool" -DCC=x86_64-w64-mingw32-gcc-posix \
      -DWORK_DIR="$check/import-library" -DEMULATOR="$PWD/cmake/wine-run.sh" \
      -P tests/exports/check_import_library.cmake
  fi
  cmake -DPREFIX="$tree" -DBUILD_DIR="$check/example-host" -DGENERATOR=Ninja ${6:+-DTOOLCHAIN_FILE="$6"} \
    ${7:+-DEMULATOR="$7"} -P tests/package/run_example_host.cmake
  rm -rf "$check"
}
windows=$(cd build/release && ls dorvaneu-*-win64.zip)
linux=$(cd build/release && ls dorvaneu-*-linux-*.tar.gz)
echo "== $windows =="
cmake -E chdir build/release cmake -E tar tf "$windows"
check_archive "$windows" bin/dorvaneu.dll pe x86_64-w64-mingw32-objdump \
  build/release-windows/bin/dorvaneu.dll "$PWD/cmake/mingw-w64-x86_64.cmake" "$PWD/cmake/wine-run.sh"
echo "== $linux =="
cmake -E chdir build/release cmake -E tar tf "$linux"
check_archive "$linux" lib/libdorvaneu.so elf nm

echo "Release libraries: build/release-linux/bin/libdorvaneu.so build/release-windows/bin/dorvaneu.dll"
echo "Release archives: build/release/$windows build/release/$linux (with .sha256 files)"
