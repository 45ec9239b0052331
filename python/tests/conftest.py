"""Shared fixtures: one small election whose artifacts several tests read."""

import os
import random
from types import SimpleNamespace

import pytest

import ectally

OPTIONS = 4


def seeded_random(name):
    """A random generator whose seed is printed, so that a failure can be replayed with
    ECTALLY_TEST_SEED."""
    seed = int(os.environ.get("ECTALLY_TEST_SEED") or random.SystemRandom().randrange(2**32))
    print(f"{name}: random seed {seed} (replay with ECTALLY_TEST_SEED={seed})")
    return random.Random(seed)


@pytest.fixture(scope="session")
def election():
    """Three trustees, a joint key and a few ballots of known choices."""
    params = ectally.param(7)
    shares = [ectally.keygen(params) for _ in range(3)]
    joint_key = ectally.combpk(params, [share.public for share in shares])
    choices = [1, 3, 3, 4, 3]
    ballots = [ectally.enc(params, joint_key, choice, OPTIONS) for choice in choices]
    aggregate = ectally.addec(ballots, OPTIONS)
    partials = [ectally.dec(share.secret, aggregate) for share in shares]
    # The secret lines as str, for the tests that take them apart or look for them in messages.
    secrets = [bytes(share.secret).decode("ascii") for share in shares]
    return SimpleNamespace(params=params, shares=shares, secrets=secrets, joint_key=joint_key,
                           choices=choices,
                           ballots=ballots, aggregate=aggregate, partials=partials,
                           counts=[choices.count(option) for option in range(1, OPTIONS + 1)])
