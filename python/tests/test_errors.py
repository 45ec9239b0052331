"""Every failure surfaces as its own exception of the ectally.Error hierarchy, with the
library's status and message."""

import io
import os
import subprocess
import sys
import textwrap

import pytest

import ectally

from conftest import OPTIONS

TWO_TO_THE_300 = "B" + "A" * 50  # 64^50 = 2^300: the smallest number too big
TOO_MANY_DIGITS = "B" * 101


def negated(ballot):
    """The ballot with every point negated: -(x, y) = (x, -y), the other parity."""
    tokens = ballot.split()
    for index in range(1, len(tokens), 2):
        tokens[index] = "1" if tokens[index] == "0" else "0"
    return " ".join(tokens)


class FailingFile(io.RawIOBase):
    """A binary file that gives `good` bytes, then fails as a broken disk does."""

    def __init__(self, good):
        self._good = good

    def readable(self):
        return True

    def readinto(self, buffer):
        if not self._good:
            raise OSError(5, "Input/output error")
        count = min(len(buffer), len(self._good))
        buffer[:count] = self._good[:count]
        self._good = self._good[count:]
        return count


# (name, call, exception, words the message must hold)
CASES = [
    ("null params", lambda e: ectally.keygen(None), ectally.NullArgumentError, "params"),
    ("null public lines", lambda e: ectally.combpk(e.params, None), ectally.NullArgumentError,
     "public_lines"),
    ("null joint key", lambda e: ectally.enc(e.params, None, 1, OPTIONS),
     ectally.NullArgumentError, "joint_key"),
    ("null ballots", lambda e: ectally.addec(None, OPTIONS), ectally.NullArgumentError,
     "ballots"),
    ("null secret", lambda e: ectally.dec(None, e.aggregate), ectally.NullArgumentError,
     "secret"),
    ("null aggregate", lambda e: ectally.dec(e.shares[0].secret, None),
     ectally.NullArgumentError, "aggregate"),
    ("null partials", lambda e: ectally.tally(e.params, e.aggregate, None, OPTIONS),
     ectally.NullArgumentError, "partials"),
    # The library reads every input strictly: what would stop the plain operations with a
    # radix-64 error is refused as an invalid artifact before it is read.
    ("bad digit", lambda e: ectally.keygen("AAA# 0 " + e.params.split(None, 2)[2]),
     ectally.InvalidArtifactError, "#"),
    ("bad digit in a ballot", lambda e: ectally.addec(e.ballots[0] + " A#Bc 0",
                                                      OPTIONS), ectally.InvalidArtifactError, "#"),
    ("2^300", lambda e: ectally.dec(e.shares[0].secret, TWO_TO_THE_300 + " 0"),
     ectally.InvalidArtifactError, "aggregate"),
    ("101 digits", lambda e: ectally.combpk(e.params, TOO_MANY_DIGITS + " 0"),
     ectally.InvalidArtifactError, "public_lines"),
    ("secret of 2^300", lambda e: ectally.dec(TWO_TO_THE_300, e.aggregate),
     ectally.InvalidArtifactError, "secret"),
    ("no storage for the options", lambda e: ectally.enc(e.params, e.joint_key, 1, 2**31 - 1),
     ectally.OutOfMemoryError, ""),
    ("failing file", lambda e: ectally.addec(FailingFile(e.ballots[0].encode()), OPTIONS),
     ectally.ReadError, "ballots"),
    ("ballot plus its negation", lambda e: ectally.addec([e.ballots[0], negated(e.ballots[0])],
                                                         OPTIONS), ectally.InfinityError, ""),
    ("a trustee missing", lambda e: ectally.tally(e.params, e.aggregate, e.partials[:2], OPTIONS),
     ectally.CountNotFoundError, ""),
    ("wrong option count", lambda e: ectally.check("ballot", e.ballots[0], OPTIONS + 1),
     ectally.InvalidArtifactError, ""),
    ("unknown kind number", lambda e: ectally.check(99, e.params), ectally.ArgumentError, ""),
    ("unknown kind name", lambda e: ectally.check("receipt", e.params), ectally.ArgumentError,
     "receipt"),
    ("option count beyond 32 bits", lambda e: ectally.addec(e.ballots, 2**31),
     ectally.ArgumentError, "option_count"),
]


@pytest.mark.parametrize("call, exception, words", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_each_failure_raises_its_exception(election, call, exception, words):
    with pytest.raises(exception) as raised:
        call(election)
    error = raised.value
    assert type(error) is exception
    assert isinstance(error, ectally.Error)
    assert error.status == exception.status
    assert error.message and str(error) == error.message
    assert words in error.message
    for secret in election.secrets:  # no message ever holds a secret
        assert secret not in error.message


def test_a_count_at_the_bound_still_carries_the_counts(election):
    e = election
    with pytest.raises(ectally.CountNotFoundError) as raised:
        ectally.tally(e.params, e.aggregate, e.partials[:2], OPTIONS)
    assert len(raised.value.counts) == OPTIONS
    assert ectally.SEARCH_BOUND in raised.value.counts
    assert all(0 <= count <= ectally.SEARCH_BOUND for count in raised.value.counts)


@pytest.mark.parametrize("argument", ["params", "joint_key", "ballots", "secret", "aggregate",
                                      "partials", "public_lines"])
def test_a_str_beyond_ascii_is_refused_before_the_library(election, argument):
    e = election
    spoiled = {name: value for name, value in [
        ("params", e.params), ("joint_key", e.joint_key), ("ballots", " ".join(e.ballots)),
        ("secret", e.secrets[0]), ("aggregate", e.aggregate),
        ("partials", "".join(e.partials)), ("public_lines", e.shares[0].public)]}
    # An accented letter in a parity token would otherwise be read without a word.
    spoiled[argument] = spoiled[argument][:-1] + "\u00e9"
    calls = {
        "params": lambda s: ectally.keygen(s["params"]),
        "public_lines": lambda s: ectally.combpk(e.params, s["public_lines"]),
        "joint_key": lambda s: ectally.enc(e.params, s["joint_key"], 1, OPTIONS),
        "ballots": lambda s: ectally.addec(s["ballots"], OPTIONS),
        "secret": lambda s: ectally.dec(s["secret"], e.aggregate),
        "aggregate": lambda s: ectally.dec(e.shares[0].secret, s["aggregate"]),
        "partials": lambda s: ectally.tally(e.params, e.aggregate, s["partials"], OPTIONS),
    }
    with pytest.raises(ectally.InputFormatError) as raised:
        calls[argument](spoiled)
    assert raised.value.message.startswith(argument)
    assert "not ASCII" in raised.value.message
    if argument == "secret":
        assert "\u00e9" not in raised.value.message  # not even the spoiled character


def test_a_nul_inside_bytes_is_refused_rather_than_cutting_the_text(election):
    ballots = (" ".join(election.ballots[:2]) + "\0" + election.ballots[2]).encode()
    with pytest.raises(ectally.InputFormatError, match="NUL"):
        ectally.addec(ballots, OPTIONS)


@pytest.mark.parametrize("value", [12, 3.5, ["AAAA 0"], object()])
def test_a_text_of_another_type_is_a_type_error(election, value):
    with pytest.raises(TypeError):
        ectally.keygen(value)


@pytest.mark.parametrize("status", list(ectally.Status))
def test_every_status_has_a_text_and_an_exception(status):
    assert ectally.status_text(status)
    if status is not ectally.Status.OK:
        raised = ectally._errors.error_class(status)("message", status)
        assert raised.status == status and isinstance(raised, ectally.Error)


def test_statuses_name_distinct_exceptions():
    classes = [ectally._errors.error_class(status) for status in ectally.Status if status]
    assert len(set(classes)) == len(classes)
    assert ectally._errors.error_class(1000) is ectally.Error  # a status of a newer library


@pytest.mark.skipif(not os.environ.get("ECTALLY_FAIL_ENTROPY"),
                    reason="needs the entropy failure shim (ECTALLY_FAIL_ENTROPY)")
def test_a_failing_entropy_source_raises_entropy_error(election):
    # The shim makes every entropy source of the process fail, so the calls that draw
    # randomness run in a child; its hash seed is fixed, or the interpreter itself would not
    # start without entropy.
    program = textwrap.dedent("""
        import sys
        import ectally
        params, joint_key = sys.argv[1:]
        for name, call in [("param", lambda: ectally.param(1)),
                           ("keygen", lambda: ectally.keygen(params)),
                           ("enc", lambda: ectally.enc(params, joint_key, 1, 2))]:
            try:
                call()
                print(name, "succeeded")
            except ectally.EntropyError as error:
                print(name, int(error.status), error.message)
    """)
    environment = dict(os.environ, LD_PRELOAD=os.environ["ECTALLY_FAIL_ENTROPY"],
                       PYTHONHASHSEED="0")
    child = subprocess.run([sys.executable, "-c", program, election.params, election.joint_key],
                           env=environment, capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, child.stderr
    lines = child.stdout.splitlines()
    assert [line.split()[:2] for line in lines] == [["param", "6"], ["keygen", "6"], ["enc", "6"]]
    assert all("ntropy" in line for line in lines), lines
