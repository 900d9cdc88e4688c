#!/usr/bin/env python3
"""Picks the files that tools/check.sh analyses and writes the compile
databases its analysers read.

  check_commands.py ROOT LINUX_FOLDER WINDOWS_FOLDER

ROOT is the source tree; each folder is a build folder (build/linux,
build/windows) whose compile_commands.json CMake wrote. Every file of src/
is analysed once: the portable core and the Linux backend as the linux
preset compiles them, the Windows backend (src/platform/win32) as the windows
preset does. Written into <folder>/checks:

  linux:   compile_commands.json  the chosen entries, as they are
  windows: cppcheck_commands.json the chosen entries, as they are (cppcheck
                                  takes only defines and include folders)
           compile_commands.json  the same, rewritten for clang-tidy: clang
                                  for the cross compiler's target, with the
                                  options that decide how the code reads
                                  (defines, include folders, the language
                                  standard) and the header folders the cross
                                  compiler searches, asked of it; its own
                                  built-in folders excepted, which clang
                                  brings itself
  linux:   files.txt              one line per file: the folder of its
                                  compile database, a tab, the file
"""

import json
import os
import shlex
import subprocess
import sys

WINDOWS_BACKEND = os.path.join("src", "platform", "win32") + os.sep


def chosen_entries(root, database, wanted):
    chosen, seen = [], set()
    with open(database) as commands:
        entries = json.load(commands)
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        relative = os.path.relpath(path, root)
        if relative.startswith("src" + os.sep) and wanted(relative) and path not in seen:
            seen.add(path)
            chosen.append(dict(entry, file=path))
    if not chosen:
        sys.exit("check: %s names no file to analyse" % database)
    return sorted(chosen, key=lambda entry: entry["file"])


def ask(compiler, *arguments):
    return subprocess.run([compiler, *arguments], capture_output=True, text=True, check=True)


def header_folders(compiler):
    """The folders the compiler searches for <...> headers in C++, without its
    own built-in ones (include and include-fixed beside its libraries)."""
    own = os.path.normpath(ask(compiler, "-print-file-name=include").stdout.strip())
    lines = ask(compiler, "-E", "-v", "-x", "c++", os.devnull).stderr.splitlines()
    start = lines.index("#include <...> search starts here:") + 1
    end = lines.index("End of search list.")
    folders = [os.path.normpath(line.strip()) for line in lines[start:end]]
    return [folder for folder in folders if folder not in (own, own + "-fixed")]


def for_clang(entry, cache):
    words = shlex.split(entry["command"])
    compiler = words[0]
    if compiler not in cache:
        cache[compiler] = (ask(compiler, "-dumpmachine").stdout.strip(),
                           header_folders(compiler))
    target, folders = cache[compiler]
    arguments = ["clang++", "--target=" + target, "-nostdinc++"]
    for folder in folders:
        arguments += ["-isystem", folder]
    rest = iter(words[1:])
    for word in rest:
        if word in ("-I", "-D", "-U", "-isystem", "-include", "-o"):
            arguments += [word, next(rest)]
        elif word.startswith(("-I", "-D", "-U", "-std=")) or word == "-c":
            arguments.append(word)
    arguments.append(entry["file"])
    return {"directory": entry["directory"], "file": entry["file"], "arguments": arguments}


def write(path, entries):
    with open(path, "w") as out:
        json.dump(entries, out, indent=1)


def main():
    root, linux_folder, windows_folder = sys.argv[1:]
    linux_checks = os.path.join(linux_folder, "checks")
    windows_checks = os.path.join(windows_folder, "checks")
    linux = chosen_entries(root, os.path.join(linux_folder, "compile_commands.json"),
                           lambda relative: not relative.startswith(WINDOWS_BACKEND))
    windows = chosen_entries(root, os.path.join(windows_folder, "compile_commands.json"),
                             lambda relative: relative.startswith(WINDOWS_BACKEND))
    write(os.path.join(linux_checks, "compile_commands.json"), linux)
    write(os.path.join(windows_checks, "cppcheck_commands.json"), windows)
    cache = {}
    write(os.path.join(windows_checks, "compile_commands.json"),
          [for_clang(entry, cache) for entry in windows])
    with open(os.path.join(linux_checks, "files.txt"), "w") as files:
        for folder, entries in ((linux_checks, linux), (windows_checks, windows)):
            files.write("".join("%s\t%s\n" % (folder, entry["file"]) for entry in entries))


if __name__ == "__main__":
    main()
