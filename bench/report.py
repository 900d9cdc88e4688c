#!/usr/bin/env python3
"""Runs the benchmarks and prints, as Markdown tables, each row's ratio of
the export's cost to its baseline's, with the row's target and verdict.

The Google Benchmark suite (Linux): benchmarks come in pairs named
"<path>/export/<args>" and "<path>/baseline/<args>"; those named
"<path>/direct/<args>" measure the lean runtime's own cost and are listed on
their own. The medians of several repetitions keep the figures stable on a
noisy machine.

  report.py [--binary PATH]... [--repetitions N] [--filter REGEX]

The paired harness (dorvaneu_paired, on Linux and under Wine): each run
gives the median of its per-pair ratios; several runs are listed side by
side with how far they agree, and judged on the median of the runs.

  report.py --paired linux|windows [--runs N] [--pairs N] [--filter REGEX]
            [--save]    also keep the runs in bench/results/ and redraw the
                        plots there (only for a full run: no --filter)
  report.py --paired linux|windows --kept
                        the kept full run again, judged against the current
                        targets; the plots are redrawn

  report.py --smoke     every Google benchmark once and a smoke run of the
                        Linux paired harness; fails only when one reports an
                        error (the Windows harness's smoke run is a test of
                        the windows preset)

Without --binary both Google Benchmark programs of the linux-bench build run.
"""

import argparse
import json
import os
import platform
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
DEFAULT_BINARIES = [os.path.join(ROOT, "build", "linux-bench", "bin", name)
                    for name in ("dorvaneu_bench", "dorvaneu_bench_core")]
PAIRED_BINARIES = {
    "linux": os.path.join(ROOT, "build", "linux-bench", "bin", "dorvaneu_paired"),
    "windows": os.path.join(ROOT, "build", "windows", "bin", "dorvaneu_paired.exe"),
}
RESULTS = os.path.join(HERE, "results")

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

# The paired harness's targets, per system: path -> limit, or a dict from an
# argument (the size, or threads:N) to the limit, "*" standing for every
# other.
# A ratio must not exceed its limit, except for the paths in AT_LEAST, whose
# ratio must reach it. None: reported, not judged.
PAIRED_TARGETS = {
    "linux": {
        "sets.exists_hit": {"1000": 0.75, "*": 0.45},
        "sets.exists_miss": {"1000": 0.75, "*": 0.45},
        "sets.insert_present": 0.45,
        "sets.insert_new": 0.55,
        "sets.u32_exists": 1.0,
        "sets.get_strings": 1.1,
        "hashes.key_exists": 0.5,
        "hashes.insert_item": 0.8,
        "hashes.insert_new_key": 0.8,
        "hashes.get_items": 1.5,
        "registry.mixed": {"threads:8": 0.33, "*": None},
        "registry.mixed scaling": 0.45,
        "mutexes.uncontended_try": 1.2,
        "mutexes.uncontended": 1.5,
        "mutexes.ping_pong": 1.5,
        "memory.set": 0.4,
        "memory.hash": 0.6,
    },
    # Where the Windows goals name no figure of their own, the Linux one
    # stands. Both uncontended mutex pairs are held to the goal of the pair
    # with time-out 0: an acquire that finds the count free takes the same
    # path whatever its time-out. Ping-pong is to be no slower than in the
    # first full run of the harness (1.05, bench/README.md).
    "windows": {
        "sets.exists_hit": {"1000": 0.8, "100000": 0.45, "*": 0.35},
        "sets.exists_miss": {"1000": 0.8, "100000": 0.45, "*": 0.35},
        "sets.insert_present": 0.45,
        "sets.insert_new": 0.55,
        "sets.u32_exists": 1.0,
        "sets.get_strings": 1.0,
        "hashes.key_exists": 0.4,
        "hashes.insert_item": 0.8,
        "hashes.insert_new_key": 0.8,
        "hashes.get_items": 1.5,
        "registry.mixed": {"threads:8": 0.35, "*": None},
        "registry.mixed scaling": 0.45,
        "mutexes.uncontended_try": 0.1,
        "mutexes.uncontended": 0.1,
        "mutexes.ping_pong": 1.96,
        "memory.set": 0.4,
        "memory.hash": 0.6,
    },
}
AT_LEAST = {"registry.mixed scaling"}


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


# ---- the paired harness ----------------------------------------------------

def paired_command(system, options):
    binary = PAIRED_BINARIES[system]
    if not os.path.exists(binary):
        sys.exit("%s is missing: build the %s preset first" % (binary, "windows" if system == "windows"
                                                                   else "linux-bench"))
    command = [binary] + options
    if system == "windows":
        command = ["sh", os.path.join(ROOT, "cmake", "wine-run.sh")] + command
    return command


def run_paired(system, options):
    """One run of the paired harness: its JSON, with the load average before
    and after it."""
    load_before = os.getloadavg()
    completed = subprocess.run(paired_command(system, options + ["--json"]), stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    if completed.returncode != 0:
        sys.stderr.write(completed.stderr)
        sys.exit("the paired harness failed with exit code %d" % completed.returncode)
    result = json.loads(completed.stdout)
    result["load"] = [round(load_before[0], 2), round(os.getloadavg()[0], 2)]
    return result


def paired_limit(system, path, args):
    limit = PAIRED_TARGETS[system].get(path)
    if isinstance(limit, dict):
        parts = [part for part in args.split("/") if part in limit]
        limit = limit[parts[0]] if parts else limit.get("*")
    return limit


def paired_target_text(path, limit):
    if limit is None:
        return "-"
    return ("%s %.2f" % (">=" if path in AT_LEAST else "<=", limit))


def paired_verdict(path, limit, ratio):
    if limit is None:
        return "reported"
    met = ratio >= limit if path in AT_LEAST else ratio <= limit
    return "met" if met else "MISSED"


def middle(values):
    ordered = sorted(values)
    count = len(ordered)
    return ordered[count // 2] if count % 2 else (ordered[count // 2 - 1] + ordered[count // 2]) / 2


def paired_rows(system, runs):
    """One entry per row over all runs: the per-run figures and the verdict on
    the median of the runs' ratios."""
    rows = []
    for index, first in enumerate(runs[0]["rows"]):
        same = [run["rows"][index] for run in runs]
        ratios = [row["ratio"] for row in same]
        ratio = middle(ratios)
        limit = paired_limit(system, first["path"], first["args"])
        rows.append({
            "path": first["path"], "args": first["args"], "kind": first["kind"],
            "export": middle([row["export"] for row in same]),
            "baseline": middle([row["baseline"] for row in same]),
            "ratio": ratio, "runs": ratios,
            "agreement": max(ratios) / min(ratios) - 1 if min(ratios) > 0 else None,
            "quartiles": (middle([row["low_quartile"] for row in same]),
                          middle([row["high_quartile"] for row in same])),
            "limit": limit, "at_least": first["path"] in AT_LEAST,
            "verdict": paired_verdict(first["path"], limit, ratio),
        })
    return rows


def format_amount(value, kind):
    if kind == "memory":
        return "%.1f B" % value
    if value >= 1e6:
        return "%.2f ms" % (value / 1e6)
    if value >= 1e4:
        return "%.1f us" % (value / 1e3)
    return "%.1f ns" % value


def print_paired(system, runs, rows):
    loads = ", ".join("%.1f-%.1f" % tuple(run["load"]) for run in runs)
    print("System: %s%s; machine: %s; %d run(s), load average during them: %s" % (
        system, " (under Wine)" if system == "windows" else "", machine(), len(runs), loads))
    print()
    print("| path | args | export | baseline | ratio | runs | pair quartiles | agree | target | verdict |")
    print("|---|---|---:|---:|---:|---|---|---:|---|---|")
    for row in rows:
        agreement = "-" if row["agreement"] is None else "%.0f%%" % (100 * row["agreement"])
        print("| %s | %s | %s | %s | %.2f | %s | %.2f-%.2f | %s | %s | %s |" % (
            row["path"], row["args"], format_amount(row["export"], row["kind"]),
            format_amount(row["baseline"], row["kind"]), row["ratio"],
            " / ".join("%.2f" % value for value in row["runs"]), row["quartiles"][0],
            row["quartiles"][1], agreement, paired_target_text(row["path"], row["limit"]),
            row["verdict"]))
    print()
    print("The scaling rows' export column is one thread's time per operation, their baseline column "
          "eight threads' aggregate time per operation (both the export's); their ratio is eight "
          "threads' aggregate throughput over one thread's.")


def results_file(system):
    return os.path.join(RESULTS, "paired-%s.json" % system)


def save_paired(system, runs, rows):
    os.makedirs(RESULTS, exist_ok=True)
    kept = {"system": system, "machine": machine(), "runs": runs, "rows": rows}
    with open(results_file(system), "w") as out:
        json.dump(kept, out, indent=1)
        out.write("\n")


def draw_plots():
    """Draws the kept runs with matplotlib, which Debian installs for its own
    interpreter: when the interpreter running this script lacks it, the
    system's runs the plotting script."""
    script = os.path.join(HERE, "plots.py")
    arguments = [results_file(system) for system in ("linux", "windows")
                 if os.path.exists(results_file(system))]
    if not arguments:
        sys.exit("no kept runs in %s: run report.py --paired SYSTEM --save first" % RESULTS)
    for interpreter in (sys.executable, "/usr/bin/python3"):
        if not os.path.exists(interpreter):
            continue
        probe = subprocess.run([interpreter, "-c", "import matplotlib"], capture_output=True)
        if probe.returncode == 0:
            subprocess.run([interpreter, script, "--out", RESULTS] + arguments, check=True)
            return
    sys.exit("matplotlib is missing (Debian: python3-matplotlib; sh tools/install-prerequisites.sh test)")


def kept_main(system):
    with open(results_file(system)) as source:
        runs = json.load(source)["runs"]
    rows = paired_rows(system, runs)
    print_paired(system, runs, rows)
    save_paired(system, runs, rows)
    draw_plots()


def paired_main(arguments):
    options = []
    if arguments.filter:
        options += ["--filter", arguments.filter]
    if arguments.pairs:
        options += ["--pairs", str(arguments.pairs)]
    runs = [run_paired(arguments.paired, options) for _ in range(arguments.runs)]
    rows = paired_rows(arguments.paired, runs)
    print_paired(arguments.paired, runs, rows)
    if arguments.save:
        if arguments.filter:
            sys.exit("--save keeps full runs only (no --filter)")
        save_paired(arguments.paired, runs, rows)
        draw_plots()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", action="append")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--filter", default="")
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("--paired", choices=sorted(PAIRED_BINARIES))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--pairs", type=int, default=0)
    parser.add_argument("--save", action="store_true")
    parser.add_argument("--kept", action="store_true")
    arguments = parser.parse_args()
    if arguments.paired and arguments.kept:
        kept_main(arguments.paired)
        return
    if arguments.paired:
        paired_main(arguments)
        return
    benchmarks = []
    for binary in arguments.binary or DEFAULT_BINARIES:
        benchmarks += run_program(binary, arguments.repetitions, arguments.filter, arguments.smoke)["benchmarks"]
    failed = [entry["name"] for entry in benchmarks if entry.get("error_occurred")]
    if failed:
        sys.exit("benchmarks reported errors: %s" % ", ".join(failed))
    if arguments.smoke:
        print("smoke run: %d benchmarks ran" % len(benchmarks))
        if not arguments.binary:
            completed = subprocess.run(paired_command("linux", ["--smoke"]), stdout=sys.stderr)
            if completed.returncode != 0:
                sys.exit("the paired harness's smoke run failed with exit code %d" % completed.returncode)
            print("smoke run: the paired harness ran")
        return
    report(medians(benchmarks), complete=not arguments.filter)


if __name__ == "__main__":
    main()
