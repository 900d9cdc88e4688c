#!/bin/sh
# The static checks; exits non-zero on any finding:
#  1. format: every tracked C/C++ file is as clang-format (.clang-format)
#     would write it;
#  2. clang-tidy (.clang-tidy) on the library's sources;
#  3. cppcheck on the same sources.
# The analysers cover src/ except src/platform/win32 (Windows code cannot be
# analysed here), as the linux preset compiles it: its compile commands are
# the input, so the linux preset is configured first (in build/linux).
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

echo "== compile commands (linux preset) =="
checks=build/linux/checks
mkdir -p "$checks"
if ! cmake --preset linux >"$checks/configure.log" 2>&1; then
  cat "$checks/configure.log" >&2
  echo "check: configuring the linux preset failed" >&2
  exit 2
fi
# The analysed files, each once, and a compile database of just them.
python3 - "$root" build/linux/compile_commands.json "$checks" <<'EOF'
import json, os, sys
root, database, out = sys.argv[1:]
chosen, seen = [], set()
for entry in json.load(open(database)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    if not relative.startswith("src" + os.sep) or relative.startswith(
            os.path.join("src", "platform", "win32") + os.sep) or path in seen:
        continue
    seen.add(path)
    chosen.append(dict(entry, file=path))
if not chosen:
    sys.exit("check: the compile commands name no file under src/")
json.dump(chosen, open(os.path.join(out, "compile_commands.json"), "w"), indent=1)
with open(os.path.join(out, "files.txt"), "w") as files:
    files.write("".join(entry["file"] + "\n" for entry in sorted(chosen, key=lambda e: e["file"])))
EOF
echo "$(wc -l <"$checks/files.txt") source files"

echo "== clang-tidy ($("$clang_tidy" --version | sed -n 's/.*LLVM version //p')) =="
# One process per file, each writing its own log, printed in file order. The
# compile commands are GCC's: clang is told to pass over GCC-only warning
# options, and compiler warnings are not turned into errors (only the checks'
# findings are, by .clang-tidy).
logs=$checks/tidy
rm -rf "$logs"
mkdir -p "$logs"
export clang_tidy checks logs root
if ! tr '\n' '\0' <"$checks/files.txt" | xargs -0 -P "$jobs" -n 1 sh -c '
  log="$logs/$(printf %s "${1#"$root"/}" | tr / _).log"
  "$clang_tidy" -p "$checks" --quiet --header-filter="^$root/src/" \
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error "$1" >"$log" 2>&1' sh; then
  failed="$failed clang-tidy"
fi
# Diagnostics only: the count of warnings each file generated is noise.
cat "$logs"/*.log | grep -v -E '^[0-9]+ (warning|error)s? (and [0-9]+ (warning|error)s? )?generated\.$' || true

echo "== cppcheck ($(cppcheck --version)) =="
# Checks: warning, performance, portability, style. Suppressed everywhere:
#  useStlAlgorithm  a plain loop that fills a list reads better than the
#                   algorithm it suggests (and any_of would lose the value found)
# Narrower suppressions are inline (cppcheck-suppress), each with its reason.
cppcheck --project="$checks/compile_commands.json" --library=posix \
  --enable=warning,performance,portability,style --suppress=useStlAlgorithm --inline-suppr \
  --error-exitcode=1 --quiet -j "$jobs" \
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]' || failed="$failed cppcheck"

if [ -n "$failed" ]; then
  echo "check: findings from:$failed" >&2
  exit 1
fi
echo "check: clean"
