"""Threads running calls at the same time: results and errors stay each thread's own, and
the interpreter lock is let go while the library works."""

import threading
import time
from concurrent.futures import ThreadPoolExecutor

import ectally

from conftest import OPTIONS, seeded_random


def test_a_threaded_election_counts_every_choice(election):
    e = election
    rng = seeded_random("test_a_threaded_election_counts_every_choice")
    precincts = 6
    choices = [[rng.randint(1, OPTIONS) for _ in range(10)] for _ in range(precincts)]
    start = threading.Barrier(precincts)

    def precinct(number):
        start.wait()
        ballots = [ectally.enc(e.params, e.joint_key, choice, OPTIONS)
                   for choice in choices[number]]
        for ballot in ballots:
            ectally.check("ballot", ballot, OPTIONS)
        if number % 2:  # half of them stream their ballots through a read callback
            return ectally.addec(iter(ballots), OPTIONS)
        return ectally.addec(" ".join(ballots), OPTIONS)

    with ThreadPoolExecutor(precincts) as pool:
        aggregates = list(pool.map(precinct, range(precincts)))
        aggregate = ectally.addec(aggregates, OPTIONS)
        partials = list(pool.map(lambda share: ectally.dec(share.secret, aggregate), e.shares))
    every_choice = [choice for precinct_choices in choices for choice in precinct_choices]
    assert ectally.tally(e.params, aggregate, partials, OPTIONS) == [
        every_choice.count(option) for option in range(1, OPTIONS + 1)]


def test_errors_on_one_thread_leave_the_others_alone(election):
    e = election
    bad = [e.ballots[0] + " A#%d 0" % number for number in range(8)]

    def aggregate(number):
        if number % 2:
            return ectally.addec(e.ballots, OPTIONS)
        try:
            ectally.addec(bad[number], OPTIONS)
        except ectally.InvalidArtifactError as error:
            return error.message
        return None

    with ThreadPoolExecutor(8) as pool:
        outcomes = list(pool.map(aggregate, list(range(8)) * 4))
    for number, outcome in zip(list(range(8)) * 4, outcomes):
        if number % 2:
            assert outcome == e.aggregate
        else:
            assert outcome is not None and f'"A#{number}"' in outcome


def test_calls_let_go_of_the_interpreter_lock(election):
    # Were the lock held for the length of a call, this thread could not run one Python
    # statement while the other thread is inside the library.
    text = " ".join(election.ballots * 800)  # 4000 ballots: a few tenths of a second
    span = {}

    def aggregate():
        span["start"] = time.perf_counter()
        ectally.addec(text, OPTIONS)
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=aggregate)
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    quarter = (span["end"] - span["start"]) / 4
    inside = [tick for tick in ticks if span["start"] + quarter < tick < span["end"] - quarter]
    print(f"call of {4 * quarter:.3f} s, {len(inside)} statements ran in its middle half")
    assert inside
