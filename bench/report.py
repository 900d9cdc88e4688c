#!/usr/bin/env python3
"""Runs the benchmark suite and prints, as a Markdown table, the ratio of each
export's median cost to the median cost of its baseline from the same run.

Benchmarks come in pairs named "<path>/export/<args>" and
"<path>/baseline/<args>"; those named "<path>/direct/<args>" measure the lean
runtime's own cost and are listed on their own. The medians of several
repetitions keep the figures stable on a noisy machine.

  report.py [--binary PATH]... [--repetitions N] [--filter REGEX]
  report.py --smoke [--binary PATH]...   run every benchmark once; fail only
                                         when a benchmark reports an error

Without --binary both benchmark programs of the linux-bench build run.
"""

import argparse
import json
import os
import platform
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BINARIES = [os.path.join(HERE, "..", "build", "linux-bench", "bin", name)
                    for name in ("dorvaneu_bench", "dorvaneu_bench_core")]

# path -> (what is compared, limit, allocations per call allowed or None)
#   ratio       export time / baseline time must not exceed the limit
#   throughput  same ratio of times, judged only for runs on several threads
#               (at most the limit: at least 1/limit of the baseline's
#               aggregate throughput); the one-thread run is reported
#   difference  export time - baseline time, in ns, must not exceed the limit
#   time        export time, in ns, must not exceed the limit (the baseline
#               is listed beside it)
#   memory      export bytes per element / baseline bytes per element
# A limit may also be a dict from the first benchmark argument (the size) to
# the limit, "*" standing for every other size.
TARGETS = {
    "sets.exists_hit": ("ratio", {"1000": 0.75, "*": 0.45}, 0),
    "sets.exists_miss": ("ratio", {"1000": 0.75, "*": 0.45}, 0),
    "sets.insert_new": ("ratio", 0.55, 0.1),
    "sets.insert_present": ("ratio", 0.45, 0),
    "sets.u32_exists": ("ratio", 1.0, 0),
    "sets.get_strings": ("ratio", 1.1, None),
    "hashes.key_exists": ("ratio", 0.5, 0),
    "hashes.insert_item": ("ratio", 0.8, 0),
    "hashes.insert_new_key": ("ratio", 0.8, 0.1),
    "hashes.get_items": ("ratio", 1.5, None),
    "registry.mixed": ("throughput", 0.33, None),
    "runtime.forward_module": ("difference", 5.0, None),
    "runtime.forward_tls": ("difference", 5.0, None),
    "runtime.forward_none": ("time", 200.0, None),
    "runtime.by_file_name": ("throughput", 1.5, None),
    "mutexes.uncontended": ("ratio", 1.5, None),
    "mutexes.uncontended_try": ("ratio", 0.9, 0),
    "mutexes.ping_pong": ("ratio", 1.5, None),
    "trace.text100": ("ratio", 1.2, 0),
    "memory.set": ("memory", 0.4, None),
    "memory.hash": ("memory", 0.6, None),
}

# path -> least aggregate throughput of the export on several threads, as a
# fraction of the export's own throughput on one thread: how well it scales.
SCALING = {
    "registry.mixed": 0.45,
}

TIME_SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def run_program(binary, repetitions, filter_regex, smoke):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        out_path = out.name
    command = [binary, "--benchmark_out=" + out_path, "--benchmark_out_format=json"]
    if filter_regex:
        command.append("--benchmark_filter=" + filter_regex)
    if smoke:
        command.append("--benchmark_min_time=0")
    else:
        command += ["--benchmark_repetitions=%d" % repetitions,
                    "--benchmark_report_aggregates_only=true",
                    # Repetitions of all benchmarks are shuffled together, so
                    # that a slow phase of the machine hits export and
                    # baseline alike.
                    "--benchmark_enable_random_interleaving=true"]
    # Diagnostics are kept back and shown only when the run fails.
    completed = subprocess.run(command, stdout=sys.stderr if smoke else subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    try:
        with open(out_path) as result:
            text = result.read()
    finally:
        os.unlink(out_path)
    if not text and filter_regex:
        return {"benchmarks": []}  # the filter matched nothing in this program
    if completed.returncode != 0:
        sys.stderr.write(completed.stderr)
        sys.exit("%s failed with exit code %d" % (binary, completed.returncode))
    return json.loads(text)


def medians(benchmarks):
    """run name -> median entry (or the single entry of a one-off run)."""
    chosen = {}
    for entry in benchmarks:
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                chosen[entry["run_name"]] = entry
        else:
            chosen.setdefault(entry["run_name"], entry)
    return chosen


def nanoseconds(entry):
    return entry["real_time"] * TIME_SCALE[entry.get("time_unit", "ns")]


def split_name(run_name):
    path, _, rest = run_name.partition("/export")
    return path, rest.lstrip("/")


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, nproc %d, %s %s" % (model, len(os.sched_getaffinity(0)), platform.system(), platform.release())


def format_number(value, digits=1):
    return "-" if value is None else ("%.*f" % (digits, value))


def thread_count(args):
    for part in args.split("/"):
        if part.startswith("threads:"):
            return int(part[len("threads:"):])
    return 1


def judge(kind, limit, value, allocations, allowed_allocations, args):
    if kind == "report" or limit is None:
        return "reported"
    if kind == "throughput" and thread_count(args) == 1:
        return "reported"  # the single-thread figure stands beside the judged one
    met = value <= limit
    if allowed_allocations is not None and allocations is not None:
        met = met and allocations <= allowed_allocations
    return "met" if met else "MISSED"


def scaling_rows(entries):
    """One row per run on several threads of a path in SCALING: the aggregate
    throughput on those threads over the throughput on one thread, for the
    export and for its baseline."""
    rows = []
    for path, least in sorted(SCALING.items()):
        single = {}
        several = []
        for run_name, entry in sorted(entries.items()):
            for side in ("export", "baseline"):
                prefix = "%s/%s/" % (path, side)
                if not run_name.startswith(prefix):
                    continue
                args = run_name[len(prefix):]
                threads = thread_count(args)
                if threads == 1:
                    single[side] = entry.get("items_per_second")
                elif side == "export":
                    baseline = entries.get(path + "/baseline/" + args)
                    several.append((args, threads, entry, baseline))
        for args, threads, entry, baseline in several:
            export_rate = entry.get("items_per_second")
            baseline_rate = baseline.get("items_per_second") if baseline else None
            value = export_rate / single["export"] if export_rate and single.get("export") else None
            baseline_value = (baseline_rate / single["baseline"]
                              if baseline_rate and single.get("baseline") else None)
            verdict = "no one-thread run" if value is None else ("met" if value >= least else "MISSED")
            rows.append((path + " scaling", "%d threads / 1 thread" % threads, format_number(value, 2),
                         format_number(baseline_value, 2), format_number(value, 2), "-",
                         ">= %.2fx of one thread's throughput" % least, verdict))
    return rows


def report(entries, complete):
    rows = []
    growth = {}
    throughput = []
    direct = []
    for run_name, entry in sorted(entries.items()):
        if "/direct" in run_name:
            direct.append((run_name, nanoseconds(entry)))
        if "/export" not in run_name:
            continue
        baseline = entries.get(run_name.replace("/export", "/baseline", 1))
        path, args = split_name(run_name)
        kind, limit, allowed = TARGETS.get(path, ("report", None, None))
        if isinstance(limit, dict):
            limit = limit.get(args.split("/")[0], limit.get("*"))
        export_ns = nanoseconds(entry)
        baseline_ns = nanoseconds(baseline) if baseline else None
        allocations = entry.get("allocs_per_call")
        if kind == "memory":
            export_value = entry.get("bytes_per_element")
            baseline_value = baseline.get("bytes_per_element") if baseline else None
            value = export_value / baseline_value if baseline_value else None
            cells = (format_number(export_value), format_number(baseline_value), format_number(value, 2))
            target = "<= %.2fx bytes/element" % limit
        elif kind == "time":
            value = export_ns
            cells = (format_number(export_ns), format_number(baseline_ns),
                     format_number(export_ns / baseline_ns if baseline_ns else None, 2))
            target = "<= %.0f ns" % limit
        elif kind == "difference":
            value = export_ns - baseline_ns if baseline_ns is not None else None
            cells = (format_number(export_ns), format_number(baseline_ns), "+%s ns" % format_number(value))
            target = "<= +%.0f ns" % limit
        else:
            value = export_ns / baseline_ns if baseline_ns else None
            cells = (format_number(export_ns), format_number(baseline_ns), format_number(value, 2))
            if limit is not None:
                target = "<= %.2fx" % limit
            else:
                target = "-"
            if kind == "throughput" and baseline:
                throughput.append((path, args, entry.get("items_per_second"), baseline.get("items_per_second")))
        if allowed is not None:
            target += ", %g allocs" % allowed
        verdict = judge(kind, limit, value, allocations, allowed, args) if value is not None else "no baseline"
        rows.append((path, args) + cells + (format_number(allocations, 2), target, verdict))
        size = args.split("/")[0]
        if size in ("1000", "1000000"):
            growth.setdefault(path, {})[size] = (export_ns, baseline_ns)

    rows += scaling_rows(entries)

    # A full run shows every target, also one whose benchmark went missing.
    measured = {row[0] for row in rows}
    for path in sorted(set(TARGETS) - measured if complete else ()):
        rows.append((path, "", "-", "-", "-", "-", "-", "not measured"))

    print("Machine: %s" % machine())
    print()
    print("| path | args | export ns | baseline ns | ratio | allocs/call | target | verdict |")
    print("|---|---|---:|---:|---:|---:|---|---|")
    for row in rows:
        print("| %s |" % " | ".join(row))
    if throughput:
        print()
        print("Aggregate throughput, million calls per second:")
        print()
        print("| path | args | export | baseline |")
        print("|---|---|---:|---:|")
        for path, args, export_rate, baseline_rate in throughput:
            print("| %s | %s | %s | %s |" % (path, args, format_number(export_rate and export_rate / 1e6, 2),
                                           format_number(baseline_rate and baseline_rate / 1e6, 2)))
    if direct:
        print()
        print("The lean runtime's own cost:")
        print()
        print("| benchmark | ns |")
        print("|---|---:|")
        for run_name, time in direct:
            print("| %s | %s |" % (run_name, format_number(time)))
    grown = [(path, sizes) for path, sizes in sorted(growth.items()) if len(sizes) == 2]
    if grown:
        print()
        print("Growth of the cost from 1e3 to 1e6 elements:")
        print()
        print("| path | export 1e6/1e3 | baseline 1e6/1e3 |")
        print("|---|---:|---:|")
        for path, sizes in grown:
            small, large = sizes["1000"], sizes["1000000"]
            baseline_growth = large[1] / small[1] if small[1] and large[1] else None
            print("| %s | %.2f | %s |" % (path, large[0] / small[0], format_number(baseline_growth, 2)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", action="append")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--filter", default="")
    parser.add_argument("--smoke", action="store_true")
    arguments = parser.parse_args()
    benchmarks = []
    for binary in arguments.binary or DEFAULT_BINARIES:
        benchmarks += run_program(binary, arguments.repetitions, arguments.filter, arguments.smoke)["benchmarks"]
    failed = [entry["name"] for entry in benchmarks if entry.get("error_occurred")]
    if failed:
        sys.exit("benchmarks reported errors: %s" % ", ".join(failed))
    if arguments.smoke:
        print("smoke run: %d benchmarks ran" % len(benchmarks))
        return
    report(medians(benchmarks), complete=not arguments.filter)


if __name__ == "__main__":
    main()
