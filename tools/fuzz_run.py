#!/usr/bin/env python3
"""Runs each fuzz target of the linux-fuzz build for a bounded time and
records what it did for the reliability table.

Every target fuzzes a copy of its committed corpus (fuzz/corpus/<target>)
in build/linux-fuzz/fuzz-work/<target>, so the committed corpus is never
written; a crash input lands in build/linux-fuzz/fuzz-work/<target>-crashes.
One record per target goes to build/linux-fuzz/reliability/fuzz.tsv in the
format of tools/reliability_table.py: the executions that libFuzzer reports
in its final statistics are the calls made and the bad inputs tried, and the
runtime refusals the target says it injected are the faults.

    python3 tools/fuzz_run.py [--seconds 45] [target ...]

Exits non-zero when a target crashed or its figures cannot be read.
"""
import argparse
import re
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "linux-fuzz"

TARGETS = {
    "conversions": (
        "fuzzing: conversions on arbitrary runtime blocks (calls = inputs run)",
        "runtime refuses the nth allocation or resize",
        "null handles; handles without data; negative, zero and short lengths and counts; "
        "handles beyond an array's count; sizes past 2^31 - 1; records holding an error",
    ),
    "exports": (
        "fuzzing: export call sequences against a model (calls = inputs run)",
        "runtime refuses the nth allocation or resize",
        "null texts; names and keys with NUL and high bytes; null handles and handles "
        "without data; negative lengths and counts; the caller's arrays reused",
    ),
    "containers": (
        "fuzzing: the ordered byte containers against std::set/std::map (calls = inputs run)",
        "",
        "keys on the 8- and 15-byte slot boundaries, shared long prefixes, NUL and 0xFF bytes; "
        "runs of keys splitting and merging several levels",
    ),
}


def figure(pattern, log):
    found = re.findall(pattern, log)
    return int(found[-1]) if found else None


def run(target, seconds):
    area, fault_kinds, bad_kinds = TARGETS[target]
    work = BUILD / "fuzz-work" / target
    crashes = BUILD / "fuzz-work" / f"{target}-crashes"
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(crashes, ignore_errors=True)
    shutil.copytree(ROOT / "fuzz" / "corpus" / target, work)
    crashes.mkdir(parents=True)
    command = [str(BUILD / "bin" / f"{target}_fuzzer"), str(work),
               f"-max_total_time={seconds}", "-rss_limit_mb=2048", "-timeout=10",
               "-print_final_stats=1", f"-artifact_prefix={crashes}/"]
    print(" ".join(command), flush=True)
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace")
    log = done.stdout
    (BUILD / "fuzz-work" / f"{target}.log").write_text(log, encoding="utf-8")
    executions = figure(r"stat::number_of_executed_units:\s*(\d+)", log)
    refusals = figure(r"injected runtime refusals:\s*(\d+)", log) or 0
    passed = done.returncode == 0 and executions is not None
    if not passed:
        print(log[-6000:], file=sys.stderr)
        print(f"{target}: fuzzing failed (exit code {done.returncode}); inputs in {crashes}",
              file=sys.stderr)
    print(f"{target}: {executions} executions, {refusals} injected runtime refusals", flush=True)
    record = [area, "1", str(executions or 0), str(refusals), fault_kinds if refusals else "",
              str(executions or 0), bad_kinds, "passed" if passed else "failed"]
    reliability = BUILD / "reliability"
    reliability.mkdir(parents=True, exist_ok=True)
    with open(reliability / "fuzz.tsv", "a", encoding="utf-8") as tsv:
        tsv.write("\t".join(record) + "\n")
    return passed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=int, default=45)
    parser.add_argument("targets", nargs="*", default=list(TARGETS))
    arguments = parser.parse_args()
    results = [run(target, arguments.seconds) for target in arguments.targets]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
