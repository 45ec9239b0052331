#!/usr/bin/env python3
"""Ratios of benchmarks run back to back in fresh processes: for each pair (A, B), A then B
and B then A in turn, PAIRS times, each run alone in its own ectally_bench process on one core;
prints the median of the pairs' ratios A / B and their quartiles.

On a shared virtual machine whose speed drifts, a ratio taken from two runs a second apart
holds up better than one from medians over a long run, and a process of its own leaves each
benchmark the caches and predictors as it would find them alone.
    paired_ratios.py BENCH CPU PAIRS A B [A B ...]
e.g. paired_ratios.py build-release/ectally_bench 14 12 \\
         BM_MultiplyBySecretScalar BM_Secp256k1TweakMul
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile


def cpu_time(bench, cpu, name):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as f:
        out = f.name
    try:
        subprocess.run(["taskset", "-c", cpu, bench, f"--benchmark_filter=^{name}$",
                        "--benchmark_min_time=0.3", "--benchmark_out_format=json",
                        f"--benchmark_out={out}"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(out) as f:
            runs = json.load(f)["benchmarks"]
        if not runs:
            sys.exit(f"paired_ratios.py: no benchmark {name}")
        return runs[0]["cpu_time"]
    finally:
        os.unlink(out)


def main():
    if len(sys.argv) < 6 or len(sys.argv) % 2 != 0:
        sys.exit(__doc__)
    bench, cpu, pairs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    names = sys.argv[4:]
    for a, b in zip(names[0::2], names[1::2]):
        ratios = []
        for i in range(pairs):
            if i % 2 == 0:
                ta, tb = cpu_time(bench, cpu, a), cpu_time(bench, cpu, b)
            else:
                tb, ta = cpu_time(bench, cpu, b), cpu_time(bench, cpu, a)
            ratios.append(ta / tb)
        ratios.sort()
        print(f"{a} / {b}: median {statistics.median(ratios):.3f}, quartiles "
              f"{ratios[len(ratios) // 4]:.3f} to {ratios[3 * len(ratios) // 4]:.3f}, "
              f"{pairs} pairs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
