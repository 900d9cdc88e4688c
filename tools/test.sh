#!/bin/sh
# Runs the static checks first (tools/check.sh: format, clang-tidy,
# cppcheck), then builds and runs every test configuration: Linux, Linux with
# ASan+UBSan, Linux with TSan (each with the ABI check of the library against
# release 1.0.0, tests/abi), and Windows under Wine; then fuzzes each fuzz
# target for a bounded time (linux-fuzz, clang) and writes the reliability
# table into build/reliability.md; then builds the benchmarks and runs each
# of them once (a smoke run: no timing is judged), the paired harness too;
# its Windows build has its smoke run among the windows preset's tests,
# under Wine. Every build treats a compiler warning in the project's code as
# an error.
#
#   sh tools/test.sh [--update-reliability]
#
# The run leaves the checkout as it found it (checked at the end when git is
# at hand): everything it writes goes below build/. Only with
# --update-reliability does it copy the new table over the committed
# docs/reliability.md.
set -eu
cd "$(dirname "$0")/.."
update_reliability=no
for argument in "$@"; do
  case $argument in
    --update-reliability) update_reliability=yes ;;
    *)
      echo "usage: sh tools/test.sh [--update-reliability]" >&2
      exit 2
      ;;
  esac
done
sh tools/install-prerequisites.sh test
# What the checkout looks like before the run, to compare with afterwards.
tree_state() {
  if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git status --porcelain=v1 --untracked-files=all && git diff HEAD | cksum
  fi
}
tree_before=$(tree_state)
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
python3 tools/reliability_table.py > build/reliability.md
cat build/reliability.md
if [ "$update_reliability" = yes ]; then
  cp build/reliability.md docs/reliability.md
  echo "docs/reliability.md updated"
fi
echo "== benchmarks, smoke run =="
cmake --preset linux-bench -DDORVANEU_BUILD_TESTS=OFF -DDORVANEU_WARNINGS_AS_ERRORS=ON
cmake --build --preset linux-bench
python3 bench/report.py --smoke
# The checkout is as the run found it (apart from a refreshed
# docs/reliability.md when asked for).
if [ "$update_reliability" = no ] && [ "$(tree_state)" != "$tree_before" ]; then
  echo "test: the run changed the checkout:" >&2
  git status --short >&2
  exit 1
fi
echo "test: every configuration passed"
