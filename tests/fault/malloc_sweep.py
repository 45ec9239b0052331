#!/usr/bin/env python3
"""Runs each case once for every heap allocation it makes, with that one allocation failing,
and checks that every run ends in a correct result or in the "Out of space" report with
status 2: never a crash, a hang, another report or a wrong result.

    malloc_sweep.py SHIM EXECUTABLE HOST [EVERY]

HOST is the small election through the library; the host of the proving calls, proved_calls,
is beside it. The Python package's calls run under /usr/bin/python3 when it is there.

With EVERY, only every EVERY-th allocation is made to fail, and the last hundred of each run
(where the results are written) and the first twenty (the start-up) all are: a quick sample of
the whole sweep.
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile

G = "AAA0 0"
H = "AAAC 1"
P = "AAAD 0"


# Ballots of two options enough for several runs of the parallel aggregation (about 700 such
# ballots a run), so that it starts its threads.
MANY_BALLOTS = " ".join([G, H, P, G, H, P, G, H] * 1100)
# The same number of ballots with every point on the curve, for the safe calls, which refuse
# anything else.
MANY_VALID_BALLOTS = " ".join([G, H, H, G, G, G, H, H] * 1100)


HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"


def cases(exe, host, proved):
    ballots = " ".join([G, H, P, G, H, P, G, H])
    yield "param", [exe, "param", "5"], "", None
    yield "combpk", [exe, "combpk", G + " " + H, " ".join([G, H, P, H, P, G])], "", None
    yield "addec", [exe, "addec", ballots, "2"], "", None
    yield "addec from standard input", [exe, "addec", "-", "2"], ballots, None
    yield "tally", [exe, "tally", G, " ".join([G, H, P, G]), "-", "2"], P + " " + H, None
    yield "election through the library", [host], "", "1 2"
    yield "key proofs through the library", [proved, "keys"], "", "key proofs hold\n"
    yield "ballot proof through the library", [proved, "ballots"], "", "ballot proof holds\n"
    yield ("partial decryption proof through the library", [proved, "partials"], "",
           "partial decryption proof holds\n")
    yield "version-2 key proofs through the library", [proved, "keys-v2"], "", "key proofs hold\n"
    yield ("version-2 ballot proof through the library", [proved, "ballots-v2"], "",
           "ballot proof holds\n")
    yield ("version-2 partial decryption proof through the library", [proved, "partials-v2"], "",
           "partial decryption proof holds\n")
    yield "ballot code through the library", [proved, "code"], "", None
    yield "credential set through the library", [proved, "credentials"], "", "3 credentials\n"
    yield "parallel addec", [exe, "addec", "-", "2"], MANY_BALLOTS, None
    yield "parallel addec on four threads", [exe, "addec", "--threads", "4", "-", "2"], \
        MANY_BALLOTS, None
    yield "parallel addec through the library", [proved, "addec-threads"], MANY_VALID_BALLOTS, \
        None
    if os.path.exists(PYTHON):
        yield ("proved election through Python",
               [PYTHON, os.path.join(HERE, "python_calls.py"),
                os.path.join(os.path.dirname(os.path.dirname(HERE)), "python")], "", "1 2\n")
    yield from threshold_cases(os.path.join(os.path.dirname(host), "threshold_election"))
    yield from election_step_cases(os.path.join(os.path.dirname(host), "election_steps"))
    yield from verify_cases(exe)
    yield from manifest_cases(exe)


# The steps of the election of any 2 of 3 trustees, each its own case: only that step's
# allocations fail, and when it runs out of memory the host runs it again and finishes.
THRESHOLD_STEPS = ["commit", "reveal", "shares", "check-shares", "answer", "open", "close",
                   "decrypt", "tally"]


def threshold_cases(threshold_host):
    for step in THRESHOLD_STEPS:
        yield f"2-of-3 election's {step}", [threshold_host, step], "", "2 3\n"


# The steps of an election of two trustees, each its own case, as the threshold election's
# (keygen aside: run again after running out of memory, it finds its secret file and never
# writes over it).
ELECTION_STEPS = ["open", "vote", "add", "close", "decrypt", "tally", "status"]


def election_step_cases(steps_host):
    for step in ELECTION_STEPS:
        yield f"election's {step}", [steps_host, step], "", "2 3\n"


def verify_cases(exe):
    """ectally verify of small records of both versions: one option, two trustees, three
    ballots (version 2's checked in a batch)."""
    here = os.path.dirname(os.path.abspath(__file__))
    yield "verify", [exe, "verify", os.path.join(here, "record")], "", None
    yield "verify version 2", [exe, "verify", os.path.join(here, "record-v2")], "", None
    yield ("verify of a 2-of-3 election with a complaint answered",
           [exe, "verify", os.path.join(here, "record-threshold")], "", None)


MANIFEST = ("ectally-manifest-1\nlabel Z\u00fcrich \\\\ 2027\\n\ntrustees 3\nthreshold 2\n"
            "contest Mayor\nselect 1 1\noption Alice\noption Bob\n"
            "contest Budget\nselect 0 4\ncumulative 2\noption Parks\noption Roads\nend\n")


def manifest_cases(exe):
    """The manifest on the command line: one of two contests checked, one of one contest made,
    and one refused by its line."""
    yield "manifest check", [exe, "manifest", "check", "-"], MANIFEST, None
    yield ("manifest make", [exe, "manifest", "make", "--label", "Poll", "--options", "Yes,No",
                             "--select", "0-1", "--trustees", "3"], "", None)


def openssl_config(folder):
    """An OpenSSL configuration file that includes a second one, as Debian's may: the library
    must never load it, or one failing allocation inside the loader crashes the run."""
    included = os.path.join(folder, "included.cnf")
    with open(included, "w") as f:
        f.write("[included_section]\nnote = included\n")
    config = os.path.join(folder, "openssl.cnf")
    with open(config, "w") as f:
        f.write(f"openssl_conf = openssl_init\n.include {included}\n"
                "[openssl_init]\nproviders = provider_section\n"
                "[provider_section]\ndefault = default_section\n"
                "[default_section]\nactivate = 1\n")
    return config


def run(argv, stdin, env):
    return subprocess.run(argv, input=stdin.encode(), capture_output=True, env=env, timeout=60)


def main():
    shim, exe, host = sys.argv[1:4]
    proved = os.path.join(os.path.dirname(host), "proved_calls")
    threshold_host = os.path.join(os.path.dirname(host), "threshold_election")
    steps_host = os.path.join(os.path.dirname(host), "election_steps")
    hosts = {host, proved, PYTHON, threshold_host, steps_host}
    every = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    if every > 1:
        print(f"a sample of the sweep: every {every}th allocation of each case made to fail, "
              "and its first twenty and its last hundred")
    base = dict(os.environ, LD_PRELOAD=shim)
    # The interpreter counts its allocations from the mark on, with the build's library.
    python_env = dict(ECTALLY_COUNT_FROM_MARK="1", PYTHONDONTWRITEBYTECODE="1",
                      ECTALLY_LIBRARY=os.path.join(os.path.dirname(os.path.abspath(exe)),
                                                   "libectally.so.0"))
    failures = []
    tried = 0
    outcomes = {"result": 0, "Out of space": 0, "host": 0}
    with tempfile.TemporaryDirectory() as scratch, concurrent.futures.ThreadPoolExecutor(
            max_workers=os.cpu_count() or 2) as pool:
        base["OPENSSL_CONF"] = openssl_config(scratch)
        for name, argv, stdin, expected in cases(exe, host, proved):
            count_file = os.path.join(scratch, "count")
            env = (dict(base, **python_env) if argv[0] == PYTHON
                   else dict(base, ECTALLY_COUNT_FROM_MARK="1")
                   if argv[0] in (threshold_host, steps_host)
                   else base)
            reference = run(argv, stdin, dict(env, ECTALLY_COUNT_ALLOCATIONS=count_file))
            if reference.returncode != 0 or (expected and reference.stdout.decode() != expected):
                failures.append(f"{name}: the run without failures went wrong: {reference}")
                continue
            with open(count_file) as f:
                total = int(f.read())
            random_result = argv[1:2] == ["param"]
            host_program = argv[0] in hosts

            def attempt(n, argv=argv, stdin=stdin, env=env):
                got = run(argv, stdin, dict(env, ECTALLY_FAIL_ALLOCATION=str(n)))
                if got.returncode == 0:
                    right = (len(got.stdout.split(b" ")) == 4 if random_result
                             else got.stdout == reference.stdout)
                    # A tally whose counts reach the bound warns on standard error, as the run
                    # without failures did.
                    return ("result", None) if right and got.stderr == reference.stderr else (
                        None, f"wrong result {got.stdout[:60]!r} {got.stderr[:60]!r}")
                if host_program and got.returncode == 4:
                    return "host", None  # an allocation of the host's own failed
                if (got.returncode == 2 and not got.stdout
                        and got.stderr.endswith(b"\nOut of space\n")):
                    return "Out of space", None
                return None, f"status {got.returncode}, stderr {got.stderr[-120:]!r}"

            # The first allocations too, made while the command line itself is read, before
            # any operation's own boundary.
            chosen = [n for n in range(1, total + 1)
                      if n % every == 0 or n <= 20 or n > total - 100]
            faults_before = len(failures)
            for n, (outcome, problem) in zip(chosen, pool.map(attempt, chosen)):
                tried += 1
                if outcome:
                    outcomes[outcome] += 1
                else:
                    failures.append(f"{name}: allocation {n} of {total} failing: {problem}")
            print(f"{name}: {total} allocations, {len(chosen)} of them made to fail in turn, "
                  f"{len(failures) - faults_before} faults")
    print(f"{tried} runs: {outcomes['result']} correct results, "
          f"{outcomes['Out of space']} \"Out of space\" reports, "
          f"{outcomes['host']} of the host's own allocations, {len(failures)} faults")
    for failure in failures[:40]:
        print("  " + failure)
    sys.exit(1 if failures else 0)


main()
