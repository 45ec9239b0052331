"""Shared fixtures: one small election whose artifacts several tests read."""

import os
import pathlib
import random
from types import SimpleNamespace

import pytest


def _use_the_build():
    """Unless ECTALLY_LIBRARY names a library, the tests take the one of the source tree's build
    folder (build/, or $ECTALLY_BUILD), and its entropy failure shim, when there is one; a copy
    of the tests without a build (an sdist) uses the installed package's library."""
    build = pathlib.Path(os.environ.get("ECTALLY_BUILD") or
                         pathlib.Path(__file__).resolve().parents[2] / "build")
    library = build / "libectally.so.0"
    if not os.environ.get("ECTALLY_LIBRARY") and library.is_file():
        os.environ["ECTALLY_LIBRARY"] = str(library)
        shim = build / "tests" / "libfail_entropy.so"
        if not os.environ.get("ECTALLY_FAIL_ENTROPY") and shim.is_file():
            os.environ["ECTALLY_FAIL_ENTROPY"] = str(shim)


_use_the_build()

import ectally  # noqa: E402  (after the library is chosen)

# Child interpreters that the tests start import the same package as this one.
_PACKAGE_FOLDER = str(pathlib.Path(ectally.__file__).resolve().parents[1])
if _PACKAGE_FOLDER not in os.environ.get("PYTHONPATH", "").split(os.pathsep):
    os.environ["PYTHONPATH"] = os.pathsep.join(
        part for part in (_PACKAGE_FOLDER, os.environ.get("PYTHONPATH")) if part)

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
