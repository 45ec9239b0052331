#!/usr/bin/python3
"""Aggregation of many ballot files: a local Dask cluster of one worker process per CPU
against one process streaming the same ballots through ectally.addec, in the same run.

    /usr/bin/python3 bench/dask_aggregate.py --build build-release [--ballots 10000000]
        [--files 40] [--pool 20000] [--options 4] [--workers K] [--no-single] [--dir DIR]

Encrypting ten million ballots would take hours, so a pool of distinct ballots (20000 by
default, encrypted on every core) is written over and over into the files: the work of
addec does not depend on whether two ballots are the same. Prints time, throughput and peak
memory (the largest resident set of each worker, and of the one process) in Markdown.
"""

import argparse
import concurrent.futures
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = os.path.join(os.path.dirname(HERE), "python")

# One process: the files chained into one stream, with a line feed between two files.
SINGLE = r"""
import io, sys, time
import ectally

class Chain(io.RawIOBase):
    def __init__(self, paths):
        self.paths = list(paths)
        self.file = None
        self.gap = b""
    def readable(self):
        return True
    def readinto(self, buffer):
        while True:
            if self.gap:
                count = min(len(buffer), len(self.gap))
                buffer[:count] = self.gap[:count]
                self.gap = self.gap[count:]
                return count
            if self.file is None:
                if not self.paths:
                    return 0
                self.file = open(self.paths.pop(0), "rb", buffering=0)
            got = self.file.readinto(buffer)
            if got:
                return got
            self.file.close()
            self.file = None
            self.gap = b"\n"

paths, options = sys.argv[2:], int(sys.argv[1])
start = time.perf_counter()
aggregate = ectally.addec(Chain(paths), options)
seconds = time.perf_counter() - start
peak = next(line.split()[1] for line in open("/proc/self/status") if line.startswith("VmHWM:"))
sys.stdout.write(f"{seconds} {peak}\n{aggregate}")
"""


def peak_kib() -> int:
    """The process's peak resident set (VmHWM: unlike ru_maxrss, it does not carry over the
    peak of the process that started this one)."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM in /proc/self/status")


def cpus() -> int:
    return len(os.sched_getaffinity(0))


def make_pool(size: int, options: int):
    import ectally

    params = ectally.param(2027)
    shares = [ectally.keygen(params) for _ in range(3)]
    key = ectally.combpk(params, shares)
    with concurrent.futures.ThreadPoolExecutor(cpus()) as threads:  # enc lets go of the GIL
        return list(threads.map(lambda i: ectally.enc(params, key, 1 + i % options, options),
                                range(size)))


def write_files(folder: str, pool, ballots: int, files: int):
    """`files` files of ballots, the pool written over and over (as lines)."""
    block = ("\n".join(pool) + "\n").encode()
    paths = []
    per_file, extra = divmod(ballots, files)
    for number in range(files):
        count = per_file + (1 if number < extra else 0)
        path = os.path.join(folder, f"region-{number:03}.txt")
        with open(path, "wb") as out:
            whole, rest = divmod(count, len(pool))
            for _ in range(whole):
                out.write(block)
            if rest:
                out.write(("\n".join(pool[:rest]) + "\n").encode())
        paths.append(path)
    return paths


def mib(kib: float) -> str:
    return f"{kib / 1024:.1f} MiB"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-release", help="the build with libectally")
    parser.add_argument("--ballots", type=int, default=10_000_000)
    parser.add_argument("--files", type=int, default=40)
    parser.add_argument("--pool", type=int, default=20000)
    parser.add_argument("--options", type=int, default=4)
    parser.add_argument("--workers", type=int, default=cpus())
    parser.add_argument("--no-single", action="store_true", help="the cluster only")
    parser.add_argument("--dir", help="where the files go (default: a temporary folder)")
    arguments = parser.parse_args()

    library = os.path.abspath(os.path.join(arguments.build, "libectally.so.0"))
    os.environ["ECTALLY_LIBRARY"] = library
    sys.path.insert(0, PYTHON)
    import distributed

    import ectally
    import ectally.distributed as distributed_tally

    folder = arguments.dir or tempfile.mkdtemp(prefix="ectally-dask-")
    os.makedirs(folder, exist_ok=True)
    try:
        started = time.perf_counter()
        pool = make_pool(min(arguments.pool, arguments.ballots), arguments.options)
        pooled = time.perf_counter() - started
        started = time.perf_counter()
        paths = write_files(folder, pool, arguments.ballots, arguments.files)
        written = time.perf_counter() - started
        size = sum(os.path.getsize(path) for path in paths)
        print(f"{arguments.ballots} ballots of {arguments.options} options in {arguments.files}"
              f" files ({size / 2**20:.0f} MiB), {len(pool)} distinct ones encrypted in "
              f"{pooled:.1f} s, files written in {written:.1f} s; library {ectally.version()}, "
              f"{cpus()} CPUs", flush=True)

        started = time.perf_counter()
        cluster = distributed.LocalCluster(n_workers=arguments.workers, threads_per_worker=1,
                                           processes=True, dashboard_address=None)
        client = distributed.Client(cluster)
        made = time.perf_counter() - started
        try:
            before = client.run(peak_kib)
            started = time.perf_counter()
            result = distributed_tally.aggregate(paths, arguments.options, client,
                                                 progress=False)
            seconds = time.perf_counter() - started
            after = client.run(peak_kib)
            parts = sum(len(distributed_tally.ballot_blocks(path, arguments.options))
                        for path in paths)
        finally:
            client.close()
            cluster.close()
        peaks = sorted(after.values())
        grown = sorted(after[worker] - before[worker] for worker in after)
        print()
        print("| | time | throughput | peak memory |")
        print("|---|---|---|---|")
        print(f"| local cluster, {arguments.workers} worker processes, {parts} parts | "
              f"{seconds:.1f} s (cluster start {made:.1f} s) | "
              f"{arguments.ballots / seconds:,.0f} ballots/s | per worker: median "
              f"{mib(statistics.median(peaks))}, largest {mib(peaks[-1])} (grew by at most "
              f"{mib(grown[-1])} during the run) |", flush=True)

        if not arguments.no_single:
            run = subprocess.run([sys.executable, "-c", SINGLE, str(arguments.options), *paths],
                                 capture_output=True, check=True,
                                 env=dict(os.environ, PYTHONPATH=PYTHON))
            figures, single = run.stdout.decode().split("\n", 1)
            single_seconds, single_peak = figures.split()
            single_seconds = float(single_seconds)
            print(f"| one process, ectally.addec on the files chained | {single_seconds:.1f} s"
                  f" | {arguments.ballots / single_seconds:,.0f} ballots/s | "
                  f"{mib(int(single_peak))} |")
            print()
            print(f"speed-up {single_seconds / seconds:.2f} on {arguments.workers} workers "
                  f"({single_seconds / seconds / arguments.workers:.2f} of linear); "
                  f"aggregates {'equal' if single == result else 'DIFFER'}")
            if single != result:
                return 1
    finally:
        if not arguments.dir:
            shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
