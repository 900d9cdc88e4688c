#!/usr/bin/env python3
"""Draws the kept full runs of the paired harness (report.py --paired SYSTEM
--save) as SVG files:

  lookup_time.svg  time per look-up against the set's size, for the library
                   and its baselines (set strings that are there and that are
                   not, hash keys), one panel per system
  ratios.svg       each row's ratio against its target, one panel per system

  plots.py --out FOLDER RESULTS.json...

report.py calls it; matplotlib comes from Debian's python3-matplotlib.
"""

import argparse
import json
import os

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402  (the back end is chosen first)
import matplotlib.ticker  # noqa: E402

TITLES = {"linux": "Linux", "windows": "Windows (under Wine)"}
# path -> label of the look-up curves
LOOKUPS = [
    ("sets.exists_hit", "set, string present"),
    ("sets.exists_miss", "set, string absent"),
    ("hashes.key_exists", "hash, key present"),
]
COLOURS = {"sets.exists_hit": "tab:blue", "sets.exists_miss": "tab:orange",
           "hashes.key_exists": "tab:green"}

# Same drawing every time: no time stamp or random identifiers in the SVG.
plt.rcParams["svg.hashsalt"] = "dorvaneu"
plt.rcParams["svg.fonttype"] = "none"


def load(paths):
    kept = []
    for path in paths:
        with open(path) as source:
            kept.append(json.load(source))
    return kept


def save(figure, folder, name):
    figure.savefig(os.path.join(folder, name), metadata={"Date": None})
    plt.close(figure)


def lookup_plot(kept, folder):
    figure, axes = plt.subplots(1, len(kept), figsize=(6 * len(kept), 4.5), sharey=True, squeeze=False)
    for axis, result in zip(axes[0], kept):
        for path, label in LOOKUPS:
            rows = sorted((row for row in result["rows"] if row["path"] == path),
                          key=lambda row: int(row["args"]))
            if not rows:
                continue
            sizes = [int(row["args"]) for row in rows]
            axis.plot(sizes, [row["export"] for row in rows], "o-", color=COLOURS[path],
                      label="library, " + label)
            axis.plot(sizes, [row["baseline"] for row in rows], "s--", color=COLOURS[path],
                      alpha=0.6, label="baseline, " + label)
        axis.set_xscale("log")
        axis.set_yscale("log")
        axis.set_xlabel("elements in the set or hash")
        axis.set_title(TITLES.get(result["system"], result["system"]))
        axis.grid(True, which="both", alpha=0.3)
    axes[0][0].set_ylabel("ns per look-up (median over the pairs)")
    axes[0][-1].legend(fontsize="small", loc="upper left")
    figure.suptitle("Time per look-up: library against std::set / std::map under the same lock")
    figure.tight_layout()
    save(figure, folder, "lookup_time.svg")


RATIO_TICKS = [0.05, 0.1, 0.2, 0.3, 0.5, 1, 2, 3, 5, 10]


def ratio_plot(kept, folder):
    count = max(len(result["rows"]) for result in kept)
    values = [row["ratio"] for result in kept for row in result["rows"]]
    values += [row["limit"] for result in kept for row in result["rows"] if row["limit"] is not None]
    low = min(tick for tick in RATIO_TICKS if tick <= min(values) * 0.9) if min(values) > 0.05 else 0.02
    high = max(values) * 1.3
    figure, axes = plt.subplots(1, len(kept), figsize=(7 * len(kept), 0.28 * count + 1.5),
                                squeeze=False)
    for axis, result in zip(axes[0], kept):
        rows = result["rows"]
        labels = ["%s %s" % (row["path"], row["args"]) for row in rows]
        positions = list(range(len(rows)))
        colours = ["tab:gray" if row["verdict"] == "reported" else
                   ("tab:green" if row["verdict"] == "met" else "tab:red") for row in rows]
        axis.barh(positions, [row["ratio"] - low for row in rows], left=low, color=colours, alpha=0.8)
        for position, row in zip(positions, rows):
            if row["limit"] is not None:
                axis.plot([row["limit"]] * 2, [position - 0.4, position + 0.4], color="black",
                          linewidth=2)
        axis.axvline(1.0, color="gray", linestyle=":", linewidth=1)
        axis.set_yticks(positions)
        axis.set_yticklabels(labels, fontsize="small")
        axis.invert_yaxis()
        axis.set_xscale("log")
        axis.set_xlim(low, high)
        axis.set_xticks([tick for tick in RATIO_TICKS if low <= tick <= high])
        axis.xaxis.set_major_formatter(matplotlib.ticker.FormatStrFormatter("%g"))
        axis.xaxis.set_minor_formatter(matplotlib.ticker.NullFormatter())
        axis.set_xlabel("ratio, export / baseline (scaling: 8 threads / 1); black bar: target")
        axis.set_title("%s: green met, red missed, grey reported" %
                       TITLES.get(result["system"], result["system"]))
        axis.grid(True, axis="x", which="both", alpha=0.3)
    figure.tight_layout()
    save(figure, folder, "ratios.svg")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    parser.add_argument("results", nargs="+")
    arguments = parser.parse_args()
    kept = load(arguments.results)
    lookup_plot(kept, arguments.out)
    ratio_plot(kept, arguments.out)
    print("plots written to %s" % arguments.out)


if __name__ == "__main__":
    main()
