#!/usr/bin/env python3
"""Prints one table: each benchmark BM_X against its BM_X_Baseline from the same run."""
import json
import sys


def main(paths):
    rows = []
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        times = {}
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate":
                continue
            name = b["name"]
            times[name] = (b["real_time"], b.get("time_unit", "ns"), b)
        for name, (t, unit, b) in sorted(times.items()):
            base, _, arg = name.partition("/")
            if base.endswith("_Baseline"):
                continue
            key = base + "_Baseline" + ("/" + arg if arg else "")
            if key in times:
                rows.append((name, t, times[key][0], unit, b))
            else:
                rows.append((name, t, None, unit, b))
    print(f"{'benchmark':<56} {'time':>12} {'baseline':>12} {'ratio':>7}  extra")
    for name, t, base, unit, b in rows:
        extra = []
        for k in ("items_per_second", "bytes_per_second"):
            if k in b:
                extra.append(f"{k.split('_')[0]}/s={b[k]:.3g}")
        for k, v in b.items():
            if k.startswith("p50") or k.startswith("p99") or k.startswith("ratio"):
                extra.append(f"{k}={v:.3g}")
        ratio = f"{t / base:.2f}" if base else "-"
        bs = f"{base:.1f}{unit}" if base else "-"
        print(f"{name:<56} {t:>10.1f}{unit} {bs:>12} {ratio:>7}  {' '.join(extra)}")


if __name__ == "__main__":
    main(sys.argv[1:])
