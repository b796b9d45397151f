#!/usr/bin/env python3
"""Prints one table: each benchmark BM_X against its BM_X_Baseline from the same run.

With several repetitions (run interleaved, so a busy moment of a shared machine hits both sides alike),
each repetition of BM_X is paired with the same repetition of its baseline and the ratio is shown as
min / median / max over the pairs; times and counters are medians."""
import json
import statistics
import sys
from collections import defaultdict


def load(paths):
    runs = defaultdict(dict)  # name -> repetition -> benchmark entry
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate":
                continue
            name = b.get("run_name", b["name"])
            runs[name][b.get("repetition_index", 0)] = b
    return runs


def short_name(name):
    # "BM_X/40/iterations:2/real_time" -> "BM_X/40"
    parts = [p for p in name.split("/") if ":" not in p and p != "real_time"]
    return "/".join(parts)


def baseline_of(name):
    base, sep, arg = name.partition("/")
    return base + "_Baseline" + (sep + arg if arg else "")


def main(paths):
    runs = load(paths)
    print(f"{'benchmark':<44} {'time':>11} {'baseline':>11} {'ratio min/med/max':>20}  extra")
    for name in sorted(runs):
        if short_name(name).split("/")[0].endswith("_Baseline"):
            continue
        reps = runs[name]
        base = runs.get(baseline_of(name), {})
        first = next(iter(reps.values()))
        unit = first.get("time_unit", "ns")
        time = statistics.median(b["real_time"] for b in reps.values())
        ratios = sorted(reps[i]["real_time"] / base[i]["real_time"] for i in reps if i in base)
        if base and not ratios:
            # Repetition counts differ: compare medians.
            ratios = [time / statistics.median(b["real_time"] for b in base.values())]
        bs = f"{statistics.median(b['real_time'] for b in base.values()):.1f}{unit}" if base else "-"
        rs = f"{ratios[0]:.2f}/{statistics.median(ratios):.2f}/{ratios[-1]:.2f}" if ratios else "-"
        extra = []
        for k in ("items_per_second", "bytes_per_second"):
            if k in first:
                extra.append(f"{k.split('_')[0]}/s={statistics.median(b[k] for b in reps.values()):.3g}")
        skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
                "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
                "items_per_second", "bytes_per_second", "error_occurred", "error_message", "label"}
        for k, v in first.items():
            if k in skip or not isinstance(v, (int, float)):
                continue
            values = [b[k] for b in reps.values() if k in b]
            if k.startswith("longest") or k.endswith("_over_frame"):
                extra.append(f"{k}={max(values):.3g}(max)")
            else:
                extra.append(f"{k}={statistics.median(values):.3g}")
        print(f"{short_name(name):<44} {time:>9.1f}{unit} {bs:>11} {rs:>20}  {' '.join(extra)}")


if __name__ == "__main__":
    main(sys.argv[1:])
