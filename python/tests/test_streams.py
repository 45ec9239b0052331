"""Ballots and partial decryptions handed over in pieces: file objects, generators, lists."""

import io
import itertools

import pytest

import ectally

from conftest import OPTIONS

LIBRARY_PIECE = 64 * 1024  # what the library asks for at most in one read


class Trickle(io.RawIOBase):
    """A binary file that gives at most `step` bytes a read and refuses to be read whole."""

    def __init__(self, data, step):
        self._data = memoryview(data)
        self._step = step
        self.reads = 0

    def readable(self):
        return True

    def readinto(self, buffer):
        assert 0 < len(buffer) <= LIBRARY_PIECE
        self.reads += 1
        count = min(len(buffer), self._step, len(self._data))
        buffer[:count] = self._data[:count]
        self._data = self._data[count:]
        return count

    def readall(self):
        raise AssertionError("the whole text was asked for at once")


class ReadOnly:
    """A file-like object with read(size) and nothing else; read() whole is refused."""

    def __init__(self, text, step):
        self._text = text
        self._step = step

    def read(self, size=-1):
        assert 0 < size <= LIBRARY_PIECE
        piece, self._text = self._text[:min(size, self._step)], self._text[min(size, self._step):]
        return piece


def sources(ballots):
    joined = " ".join(ballots)
    return {
        "list": lambda: list(ballots),
        "generator of str": lambda: (ballot for ballot in ballots),
        "generator of bytes": lambda: (ballot.encode() for ballot in ballots),
        "BytesIO": lambda: io.BytesIO(joined.encode()),
        "StringIO": lambda: io.StringIO(joined),
        "binary file in 7-byte pieces": lambda: Trickle(joined.encode(), 7),
        "buffered file": lambda: io.BufferedReader(Trickle(joined.encode(), 1000)),
        "read(size) of str in 5-character pieces": lambda: ReadOnly(joined, 5),
        "read(size) of bytes": lambda: ReadOnly(joined.encode(), 100000),
    }


SOURCE_NAMES = list(sources([]))


@pytest.mark.parametrize("source", SOURCE_NAMES)
def test_addec_reads_every_source_as_the_whole_text(election, source):
    assert ectally.addec(sources(election.ballots)[source](), OPTIONS) == election.aggregate


@pytest.mark.parametrize("source", SOURCE_NAMES)
def test_tally_reads_partials_from_every_source(election, source):
    e = election
    partials = sources(list(e.partials))[source]()
    assert ectally.tally(e.params, e.aggregate, partials, OPTIONS) == e.counts


@pytest.mark.parametrize("mode", ["rb", "r"])
def test_addec_reads_a_file_on_disk(election, tmp_path, mode):
    path = tmp_path / "ballots.txt"
    path.write_text("\n".join(election.ballots) + "\n")
    with open(path, mode) as ballots:
        assert ectally.addec(ballots, OPTIONS) == election.aggregate


def test_many_ballots_are_streamed_in_many_pieces(election):
    # 3000 ballots, about a megabyte of text, from a file that is only ever read in pieces;
    # the aggregate matches the library's sum of one big text.
    rounds = 600
    text = " ".join(election.ballots * rounds).encode()
    source = Trickle(text, LIBRARY_PIECE)
    assert ectally.addec(source, OPTIONS) == ectally.addec(text, OPTIONS)
    assert source.reads > len(text) // LIBRARY_PIECE
    generated = itertools.chain.from_iterable(itertools.repeat(election.ballots, rounds))
    assert ectally.addec(generated, OPTIONS) == ectally.addec(text, OPTIONS)


def failing_generator(ballots, exception):
    yield from ballots
    raise exception


class NonBlocking(io.RawIOBase):
    def readable(self):
        return True

    def readinto(self, buffer):
        return None  # no data ready


# (name, source maker, exception raised, exception chained)
READ_FAILURES = [
    ("generator raising", lambda b: failing_generator(b, RuntimeError("precinct lost")),
     ectally.ReadError, RuntimeError),
    ("file raising OSError", lambda b: ReadOnlyFailing(" ".join(b)), ectally.ReadError, OSError),
    ("item of another type", lambda b: iter([b[0], 17]), ectally.ReadError, TypeError),
    ("non-blocking file with nothing ready", lambda b: NonBlocking(), ectally.ReadError,
     BlockingIOError),
    ("text file beyond ASCII", lambda b: io.StringIO(b[0] + " \u00e9"), ectally.InputFormatError,
     None),
    ("item beyond ASCII", lambda b: [b[0], b[1][:-1] + "\u2212"], ectally.InputFormatError, None),
]


class ReadOnlyFailing:
    def __init__(self, text):
        self._first = text[:100]

    def read(self, size):
        if self._first:
            piece, self._first = self._first, ""
            return piece
        raise OSError(5, "Input/output error")


@pytest.mark.parametrize("make, exception, cause", [case[1:] for case in READ_FAILURES],
                         ids=[case[0] for case in READ_FAILURES])
def test_a_failing_source_raises_with_its_cause(election, make, exception, cause):
    with pytest.raises(exception) as raised:
        ectally.addec(make(election.ballots), OPTIONS)
    error = raised.value
    assert error.message.startswith("ballots")
    if cause is None:
        assert "not ASCII" in error.message
    else:
        assert isinstance(error.__cause__, cause)
        assert type(error.__cause__).__name__ in error.message


def test_a_failing_partials_source_raises_read_error(election):
    e = election
    with pytest.raises(ectally.ReadError) as raised:
        ectally.tally(e.params, e.aggregate, failing_generator(e.partials, ValueError("torn")),
                      OPTIONS)
    assert raised.value.message.startswith("partials")
    assert isinstance(raised.value.__cause__, ValueError)


def test_an_interrupt_inside_a_read_comes_back_as_it_is(election):
    with pytest.raises(KeyboardInterrupt):
        ectally.addec(failing_generator(election.ballots, KeyboardInterrupt()), OPTIONS)
    # The package is left as it was: the next call works.
    assert ectally.addec(election.ballots, OPTIONS) == election.aggregate


def test_the_position_of_a_character_beyond_ascii_is_counted_across_pieces(election):
    text = " ".join(election.ballots)
    spoiled = text[:1000] + "\u00e9" + text[1001:]
    with pytest.raises(ectally.InputFormatError, match="character 1001 "):
        ectally.addec(ReadOnly(spoiled, 64), OPTIONS)
