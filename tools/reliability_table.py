#!/usr/bin/env python3
"""Writes the reliability table from the records the reliability tests left.

Each test program of a build configuration appends tab-separated records to
build/<configuration>/reliability/<process>.tsv (see
tests/support/reliability_log.h): area, threads, operations, faults, fault
kinds, bad inputs, bad input kinds, result. This sums them per area and
configuration and prints a Markdown table, so that the table shows what the
last passing run of the test command did. The test command writes it to
build/reliability.md, and over the committed docs/reliability.md only when
run as `sh tools/test.sh --update-reliability`:

    python3 tools/reliability_table.py > build/reliability.md
"""
import datetime
import os
import platform
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CONFIGURATIONS = ["linux", "linux-asan", "linux-tsan", "windows", "linux-fuzz"]


def unique_join(parts):
    seen = []
    for part in parts:
        for kind in (k.strip() for k in part.split(";")):
            if kind and kind not in seen:
                seen.append(kind)
    return "; ".join(seen)


def read_rows():
    rows = {}
    for configuration in CONFIGURATIONS:
        folder = ROOT / "build" / configuration / "reliability"
        if not folder.is_dir():
            continue
        for log in sorted(folder.glob("*.tsv")):
            for line in log.read_text(encoding="utf-8").splitlines():
                fields = line.split("\t")
                if len(fields) != 8:
                    sys.exit(f"{log}: malformed record: {line!r}")
                area, threads, operations, faults, fault_kinds, bad, bad_kinds, result = fields
                row = rows.setdefault((area, configuration), {
                    "threads": 0, "operations": 0, "faults": 0, "fault_kinds": [],
                    "bad": 0, "bad_kinds": [], "tests": 0, "failed": 0})
                row["threads"] = max(row["threads"], int(threads))
                row["operations"] += int(operations)
                row["faults"] += int(faults)
                row["fault_kinds"].append(fault_kinds)
                row["bad"] += int(bad)
                row["bad_kinds"].append(bad_kinds)
                row["tests"] += 1
                row["failed"] += result != "passed"
    return rows


def main():
    rows = read_rows()
    if not rows:
        sys.exit("no reliability records under build/*/reliability: run tools/test.sh first")
    order = {c: i for i, c in enumerate(CONFIGURATIONS)}
    print("# Reliability")
    print()
    print("What the reliability tests of the test command (`sh tools/test.sh`) put the")
    print("library through, summed from the records the tests themselves wrote in the")
    print("last run. `sh tools/test.sh --update-reliability` runs the tests and writes")
    print("the table here.")
    print()
    print(f"Run of {datetime.date.today().isoformat()} on {platform.system()} "
          f"{platform.machine()}, {os.cpu_count()} processors.")
    print()
    print("| Area | Build | Load (threads × export calls) | Faults injected and survived "
          "| Bad inputs tried | Result |")
    print("|---|---|---|---|---|---|")
    # Builds whose figures for an area are the same share one row.
    merged = {}
    for (area, configuration), row in sorted(rows.items(),
                                             key=lambda item: (item[0][0], order[item[0][1]])):
        faults = f"{row['faults']:,}"
        if row["faults"]:
            faults += f" ({unique_join(row['fault_kinds'])})"
        bad = f"{row['bad']:,}"
        if row["bad"]:
            bad += f" ({unique_join(row['bad_kinds'])})"
        result = ("passed" if not row["failed"] else f"FAILED in {row['failed']} of {row['tests']}")
        cells = (f"{row['threads']} × {row['operations']:,}", faults, bad, result)
        merged.setdefault((area, cells), []).append(configuration)
    for (area, cells), configurations in merged.items():
        print(f"| {area} | {', '.join(configurations)} | " + " | ".join(cells) + " |")

if __name__ == "__main__":
    main()
