#!/bin/sh
# Installs, when missing, the Debian 12 packages that one of the two commands
# needs. Runs as root (or through sudo when available).
#
#   sh tools/install-prerequisites.sh release   # tools/release.sh
#   sh tools/install-prerequisites.sh test      # tools/test.sh (includes release)
#
# release: what building the library for Linux and Windows and running the
#          example host need: the compilers (with the MinGW-w64 binutils:
#          windres for the version resource, dlltool for the MSVC import
#          library), CMake, Ninja and Wine.
# test:    on top of that, the test frameworks (GoogleTest, Google
#          Benchmark), the sanitizer runtimes, clang with libFuzzer, the
#          analysers of tools/check.sh, pkg-config for the package test,
#          libabigail's abidw and abidiff for the ABI check, Python for the
#          reports and matplotlib for the benchmark plots
#          (bench/report.py --plots).
set -eu
release="cmake ninja-build g++ binutils g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 util-linux"
test="$release googletest libgtest-dev libbenchmark-dev libasan8 libubsan1 libtsan2 clang libclang-rt-14-dev clang-format clang-tidy cppcheck pkg-config abigail-tools python3 python3-matplotlib"
case "${1:-}" in
  release) packages=$release ;;
  test) packages=$test ;;
  *)
    echo "usage: sh tools/install-prerequisites.sh release|test" >&2
    exit 2
    ;;
esac
missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0
run=""
[ "$(id -u)" -eq 0 ] || run="sudo"
echo "Installing:$missing"
$run apt-get update -q
DEBIAN_FRONTEND=noninteractive $run apt-get install -y -q --no-install-recommends $missing
