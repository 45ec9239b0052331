#!/usr/bin/python3
"""Verification of a whole election record with its ballots verified on a local Dask cluster of
K worker processes (one thread each), against `ectally verify` on K processors, in one run.

    /usr/bin/python3 bench/dask_verify.py --build build RECORD [--workers 1,2,4]
        [--cpus 8-11] [--block-bytes BYTES]

RECORD is a counted record (bench/make_record, or ectally.Election's steps). Each measure runs
in a process of its own pinned to the first K of --cpus, so that the driver's peak memory
(its largest resident set, the scheduler's included, which runs in it) is its alone. Prints
Markdown: the time of the verification (the cluster's start left out), the speed-up over one
worker, and the driver's peak memory. Every report is checked equal to the command line's.
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = os.path.join(os.path.dirname(HERE), "python")

ON_CLUSTER = r"""
import resource, sys, time
import distributed
import ectally, ectally.distributed
folder, workers, block = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
if __name__ == "__main__":
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        start = time.perf_counter()
        try:
            report = ectally.distributed.verify(folder, client, block_bytes=block)
        except ectally.ProofError as failure:
            report = failure.report
        seconds = time.perf_counter() - start
    sys.stdout.write(report)
    print(f"{seconds} {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}", file=sys.stderr)
"""


def cpus_of(text):
    cpus = []
    for part in text.split(","):
        low, _, high = part.partition("-")
        cpus += range(int(low), int(high or low) + 1)
    return cpus


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("record")
    parser.add_argument("--build", default="build")
    parser.add_argument("--workers", default="1,2,4")
    parser.add_argument("--cpus", default="8-11")
    parser.add_argument("--block-bytes", type=int, default=8 * 1024 * 1024)
    arguments = parser.parse_args()
    build = os.path.abspath(arguments.build)
    environment = dict(os.environ, ECTALLY_LIBRARY=os.path.join(build, "libectally.so.0"),
                       PYTHONPATH=PYTHON)
    cpus = cpus_of(arguments.cpus)
    size = os.path.getsize(os.path.join(arguments.record, "ballots"))
    ballots = sum(1 for _ in open(os.path.join(arguments.record, "ballots"), "rb"))
    print(f"{ballots} ballots, {size / 2**20:.0f} MiB of ballots, parts of "
          f"{arguments.block_bytes / 2**20:g} MiB, processors {arguments.cpus}\n")
    print("| | workers | seconds | ballots a second | speed-up | driver's peak memory |")
    print("|---|---|---|---|---|---|")
    first = None
    for workers in (int(k) for k in arguments.workers.split(",")):
        pinned = ["taskset", "-c", ",".join(map(str, cpus[:workers]))]
        start = time.perf_counter()
        command_line = subprocess.run(pinned + [os.path.join(build, "ectally"), "verify",
                                                arguments.record],
                                      capture_output=True, text=True, check=False)
        alone = time.perf_counter() - start
        run = subprocess.run(pinned + [sys.executable, "-c", ON_CLUSTER, arguments.record,
                                       str(workers), str(arguments.block_bytes)],
                             capture_output=True, text=True, env=environment, check=False)
        if run.returncode != 0 or run.stdout != command_line.stdout:
            sys.exit(f"the reports differ, or the run failed:\n{run.stderr[-2000:]}")
        seconds, peak = run.stderr.split()[-2:]
        seconds = float(seconds)
        first = first or seconds
        print(f"| `ectally verify` | {workers} processors | {alone:.1f} | "
              f"{ballots / alone:.0f} | | |")
        print(f"| Dask | {workers} | {seconds:.1f} | {ballots / seconds:.0f} | "
              f"{first / seconds:.2f} | {int(peak) / 1024:.0f} MiB |")


if __name__ == "__main__":
    main()
