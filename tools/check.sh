#!/bin/sh
# The static checks; exits non-zero on any finding:
#  1. format: every tracked C/C++ file is as clang-format (.clang-format)
#     would write it;
#  2. clang-tidy (.clang-tidy) on the library's sources;
#  3. cppcheck on the same sources.
# The analysers cover all of src/: the portable core and the Linux backend
# as the linux preset compiles them, the Windows backend (src/platform/win32)
# as the windows preset does, read by clang for the MinGW target with the
# MinGW headers and the cross compiler's own C++ headers. The presets'
# compile commands are the input, so both are configured first (in
# build/linux and build/windows).
# DORVANEU_CHECK_JOBS sets how many analyser processes run at once
# (default: one per processor).
set -eu
cd "$(dirname "$0")/.."
root=$PWD
jobs=${DORVANEU_CHECK_JOBS:-$(nproc)}
clang_format=${CLANG_FORMAT:-clang-format}
clang_tidy=${CLANG_TIDY:-clang-tidy}
for tool in "$clang_format" "$clang_tidy" cppcheck python3 cmake; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check: $tool is missing (sh tools/install-prerequisites.sh test installs it)" >&2
    exit 2
  fi
done
failed=""

echo "== format ($("$clang_format" --version)) =="
# git knows which files are ours; without a checkout, everything outside the
# build folders is.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 -r "$clang_format" --dry-run -Werror ||
    failed="$failed format"
else
  find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
    -o -name '*.h' -o -name '*.hpp' \) -print0 | xargs -0 -r "$clang_format" --dry-run -Werror ||
    failed="$failed format"
fi

echo "== compile commands (linux and windows presets) =="
checks=build/linux/checks
windows_checks=build/windows/checks
for preset in linux windows; do
  mkdir -p "build/$preset/checks"
  if ! cmake --preset "$preset" >"build/$preset/checks/configure.log" 2>&1; then
    cat "build/$preset/checks/configure.log" >&2
    echo "check: configuring the $preset preset failed" >&2
    exit 2
  fi
done
# The analysed files, each once, and compile databases of just them
# (tools/check_commands.py says which and how).
python3 tools/check_commands.py "$root" build/linux build/windows
echo "$(wc -l <"$checks/files.txt") source files"

echo "== clang-tidy ($("$clang_tidy" --version | sed -n 's/.*LLVM version //p')) =="
# One process per file, each writing its own log, printed in file order.
# The Linux compile commands are GCC's: clang is told to pass over GCC-only
# warning options, and compiler warnings are not turned into errors (only
# the checks' findings are, by .clang-tidy).
logs=$checks/tidy
rm -rf "$logs"
mkdir -p "$logs"
export clang_tidy logs root
if ! tr '\t\n' '\0\0' <"$checks/files.txt" | xargs -0 -P "$jobs" -n 2 sh -c '
  log="$logs/$(printf %s "${2#"$root"/}" | tr / _).log"
  "$clang_tidy" -p "$1" --quiet --header-filter="^$root/src/" \
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error "$2" >"$log" 2>&1' sh; then
  failed="$failed clang-tidy"
fi
# Diagnostics only: the count of warnings each file generated is noise.
cat "$logs"/*.log | grep -v -E '^[0-9]+ (warning|error)s? (and [0-9]+ (warning|error)s? )?generated\.$' || true

echo "== cppcheck ($(cppcheck --version)) =="
# Checks: warning, performance, portability, style; the Linux files with
# cppcheck's knowledge of the POSIX interfaces, the Windows backend with that
# of the Windows interfaces and 64-bit Windows' type sizes. Suppressed
# everywhere:
#  useStlAlgorithm  a plain loop that fills a list reads better than the
#                   algorithm it suggests (and any_of would lose the value found)
# Narrower suppressions are inline (cppcheck-suppress), each with its reason.
cppcheck_run() {
  cppcheck "$@" --enable=warning,performance,portability,style --suppress=useStlAlgorithm \
    --inline-suppr --error-exitcode=1 --quiet -j "$jobs" \
    --template='{file}:{line}:{column}: {severity}: {message} [{id}]' || failed="$failed cppcheck"
}
cppcheck_run --project="$checks/compile_commands.json" --library=posix
cppcheck_run --project="$windows_checks/cppcheck_commands.json" --library=windows --platform=win64

if [ -n "$failed" ]; then
  echo "check: findings from:$failed" >&2
  exit 1
fi
echo "check: clean"
