"""Aggregating ballot files across machines with Dask's distributed scheduler.

    import ectally.distributed
    aggregate = ectally.distributed.aggregate(["region-*.txt", "late/*.txt"], 4)

Every file is one part, or, when it is larger than ``block_bytes``, several parts of whole
ballots. One Dask task per part streams it through the library's addec (in constant memory);
a tree of addec tasks then adds the partial aggregates, ``fan_in`` at a time, into the
aggregate text, which is what ``ectally addec`` prints for the same ballots.

Each file is read as one text, strictly, as ``ectally.addec`` reads it: whole ballots (or
aggregates) as enc writes them, any white space between them. Its aggregate is what
``ectally addec @FILE N`` prints for it, and the aggregate of all files is the sum of theirs,
the same as the concatenation of all files through ``ectally.addec``. A file with anything
else in it (a ballot cut short, a separator inside a ballot other than one space) is refused
with ``InvalidArtifactError``, naming the ballot (counted within its part) and the token.

Exactly once. A part is never counted twice, however often its task runs:

- Every part has a key that names exactly what it reads: the file, the byte range of its
  ballots, the option count, and the file's size and modification time. Its task is a pure
  function of these (it refuses a file that changed since the parts were planned), so any run
  of it gives the same partial aggregate, byte for byte.
- Nothing is added up outside the task graph: no counter, no shared state, no side effect.
  The only additions are the sum tasks, and each sum task takes as its inputs the results of
  a fixed list of keys.
- Dask's scheduler holds at most one result per key. When a worker dies, the results it held
  are forgotten and the tasks of those keys run again where they are still needed; a task
  that ran on the lost worker and on another (a retry, or work stolen at the wrong moment)
  still yields one result for its key. A sum task therefore receives exactly one value per
  key it depends on: every part is added once, and the final aggregate is the same whether
  workers died or not.

With ``record_lines=True`` (the command line's ``--record-lines``) each file holds lines as
an election record's ``ballots`` file does: one ballot a line, each its ciphertexts (4 * n
tokens), one space, and its ballot proof (4 * (n + 1) tokens in a version-1 record, 11 * (n +
1) in version 2), tokens one space apart, every line ended by a line feed (the last may lack
it). Only the ciphertexts are added; the proofs are not checked here (the ballot box and
``ectally verify`` check them). A line of any other shape (an empty one, a CR before the line
feed, another count of tokens, another separator) is refused with InvalidArtifactError naming
the file, the line and, where one is at fault, the token. Parts of such a file are whole lines.
Record lines are an option rather than a guess: a line of plain ballots, several on one line,
can hold as many tokens as a ballot with its proof.

A file named twice (by two globs, or by a path and a glob) is aggregated once. A part with no
ballot (an empty file, or only white space) contributes nothing. When no file holds any
ballot, aggregate() raises ectally.InfinityError: the aggregate of no ballots is n pairs of
the point at infinity, which has no text that the library reads back.

Dask is needed only to run aggregate() and the command line (Debian: python3-distributed,
python3-dask); ballot_blocks() and aggregate_part() need the library alone.
"""

from __future__ import annotations

import argparse
import contextlib
import ctypes
import errno
import glob
import io
import itertools
import operator
import os
import re
import sys
import uuid
import warnings
from typing import Any, Iterable, Iterator, List, Optional, Sequence, Tuple, Union

from .. import _calls, _proofs
from .._errors import (ArgumentError, Error, InfinityError, InvalidArtifactError, ReadError,
                       Status)

__all__ = ["aggregate", "ballot_blocks", "aggregate_part", "expand_paths", "main", "verify",
           "verify_part", "VERIFY_BLOCK_BYTES",
           "NoMatchError", "PathLike", "BLOCK_BYTES", "FAN_IN", "CONNECT_TIMEOUT"]

#: Files larger than this are cut into parts of about this size (32 MiB: some 90000 ballots of
#: four options, about 12 s of addec on one core).
BLOCK_BYTES = 32 * 1024 * 1024
#: How many partial aggregates one sum task adds.
FAN_IN = 8
#: The ballots file of a record is verified in parts of about this size (8 MiB: some 5000
#: version-2 ballots of four options, about 1.5 s on one core).
VERIFY_BLOCK_BYTES = 8 * 1024 * 1024
#: Seconds the command line waits for a scheduler named with --scheduler.
CONNECT_TIMEOUT = 5.0

PathLike = Union[str, "os.PathLike[str]"]

# The library's white space: space, tab, line feed, vertical tab, form feed, carriage return.
_WHITE = b" \t\n\x0b\x0c\r"
_TOKEN = re.compile(rb"[^ \t\n\x0b\x0c\r]+")
_SCAN_BYTES = 1024 * 1024
_READ_BYTES = 64 * 1024
# A token of a ballot line is at most 45 characters: a line far longer than its tokens can be
# is refused before it is held whole.
_LINE_BYTES_PER_TOKEN = 64
# The library's report of a ballot in a stream of them, which record lines turn into a line.
_STREAM_BALLOT = re.compile(r"ballots: ballot ([0-9]+): (.*)", re.S)


# Parts of whole ballots ---------------------------------------------------------------------


def _ballot_tokens(option_count: Any) -> Tuple[int, int]:
    count = operator.index(option_count)
    if not 1 <= count <= 2**31 - 1:
        raise ArgumentError(f"option_count: {count} is not a number of options (1 or more)",
                            Status.ARGUMENT)
    return count, 4 * count


def _ballot_starts(path: str, option_count: int, step: int) -> Tuple[int, List[int]]:
    """The file's length as read and the offsets where a part of whole ballots may start, at
    least `step` bytes apart, as the library's cutter of runs of ballots finds them."""
    length = ctypes.c_uint64()
    status, starts, message = _calls._invoke(
        _calls._lib.ectally_ballot_starts, _calls._path(path, "path"), option_count, step,
        ctypes.byref(length))
    text = _calls._result(status, starts, message)
    return length.value, [int(offset) for offset in text.split()]


def _line_boundaries(file: Any, step: int, scan_bytes: int) -> Tuple[int, List[Tuple[int, int]]]:
    """Scans a binary file once: its length, and the offsets where a part of whole lines may
    start, each with the number of the line there (from 1). A part starts at the first line
    lying at least `step` bytes after the previous start, never at the file's end."""
    starts: List[Tuple[int, int]] = []
    target = step
    line = 1  # the number of the line that starts at the chunk's offset `at`
    base = 0
    while True:
        chunk = file.read(scan_bytes)
        if not chunk:
            break
        at = 0
        while True:
            look_from = max(at, target - 1 - base)
            feed = chunk.find(b"\n", look_from) if look_from < len(chunk) else -1
            if feed < 0:
                break
            line += chunk.count(b"\n", at, feed + 1)
            at = feed + 1
            starts.append((base + at, line))
            target = base + at + step
        line += chunk.count(b"\n", at)
        base += len(chunk)
    return base, [(offset, number) for offset, number in starts if offset < base]


def ballot_blocks(path: PathLike, option_count: int, block_bytes: Optional[int] = BLOCK_BYTES,
                  *, scan_bytes: int = _SCAN_BYTES,
                  record_lines: bool = False) -> List[Tuple[int, int]]:
    """The parts of a file as byte ranges [start, end): the whole file when it is no larger
    than block_bytes (or block_bytes is None or 0), otherwise parts of about equal size, each
    of a whole number of ballots (4 * option_count tokens each; whole lines with
    record_lines), the last one with whatever follows its ballots. An empty file has no part.
    The aggregates of the parts add up to the aggregate of the file."""
    parts = _plan(os.fspath(path), option_count, block_bytes, scan_bytes,
                  record_lines=record_lines)[2]
    return [(part[0], part[1]) for part in parts]


class NoMatchError(FileNotFoundError):
    """A glob that matches no file."""

    def __init__(self, pattern: str) -> None:
        super().__init__(errno.ENOENT, "no file matches", pattern)


def _plan_or_failure(path: str, option_count: int, block_bytes: Optional[int],
                     record_lines: bool = False) -> Any:
    """_plan, with a file that cannot be opened handed back as its exception instead of
    raised: the caller raises it, and the worker has no failed task to log."""
    try:
        return _plan(path, option_count, block_bytes, record_lines=record_lines)
    except OSError as exc:
        return exc


def _plan(path: str, option_count: int, block_bytes: Optional[int],
          scan_bytes: int = _SCAN_BYTES, *,
          record_lines: bool = False) -> Tuple[int, int, List[Tuple[int, ...]]]:
    """A file's size, modification time and parts: the plan of its tasks. A part is its byte
    range [start, end), and with record_lines the number of its first line after them."""
    _ballot_tokens(option_count)
    with open(path, "rb") as file:
        status = os.fstat(file.fileno())
        size = status.st_size
        starts: List[int] = []
        lines: List[int] = []
        if block_bytes and size > block_bytes:
            blocks = -(-size // block_bytes)
            step = -(-size // blocks)
            if record_lines:
                length, numbered = _line_boundaries(file, step, scan_bytes)
                starts = [offset for offset, _ in numbered]
                lines = [number for _, number in numbered]
            else:
                length, starts = _ballot_starts(path, option_count, step)
            if length != size:
                raise ReadError(f"{path}: changed while its parts were planned ({size} bytes,"
                                f" then {length})", Status.READ)
    if size == 0:
        return size, status.st_mtime_ns, []
    offsets = [0] + starts + [size]
    ranges = list(zip(offsets, offsets[1:]))
    if record_lines:
        return size, status.st_mtime_ns, [(start, end, first) for (start, end), first
                                          in zip(ranges, [1] + lines)]
    return size, status.st_mtime_ns, list(ranges)


class _Range(io.RawIOBase):
    """The bytes [start, end) of an open binary file, read from where the file stands; white
    space before the first token may be passed over (it changes no reading)."""

    def __init__(self, file: Any, start: int, end: int, name: str) -> None:
        super().__init__()
        self._file = file
        self._left = end - start
        self._head = memoryview(b"")
        self._name = name

    def readable(self) -> bool:
        return True

    def _raw(self, size: int) -> bytes:
        data = self._file.read(min(size, self._left))
        if len(data) == 0 and self._left > 0:
            raise OSError(f"{self._name}: the file ended {self._left} bytes early")
        self._left -= len(data)
        return data

    def holds_token(self) -> bool:
        """Whether any token is left; white space before it is dropped on the way."""
        while self._left > 0:
            data = self._raw(_READ_BYTES).lstrip(_WHITE)
            if data:
                self._head = memoryview(data)
                return True
        return bool(self._head)

    def readinto(self, buffer: Any) -> int:
        if not self._head:
            if self._left <= 0:
                return 0
            self._head = memoryview(self._raw(len(buffer)))
        count = min(len(buffer), len(self._head))
        buffer[:count] = self._head[:count]
        self._head = self._head[count:]
        return count


def _line_tokens(option_count: int, version: int) -> Tuple[int, int]:
    """The tokens of a record's ballot line, as the library has it: its ballot's, its proof's."""
    ballot, proof = ctypes.c_uint64(), ctypes.c_uint64()
    report = _calls._library.ErrorReport()
    status = _calls._lib.ectally_ballot_line_tokens(option_count, version, ctypes.byref(ballot),
                                                    ctypes.byref(proof), ctypes.byref(report))
    if status != Status.OK:
        raise _calls._failure(status, report.message.decode("utf-8", "backslashreplace"))
    return ballot.value, proof.value


class _RecordLines:
    """The ciphertexts of each ballot line in the bytes [start, stop) of an open binary file,
    which start at a line's beginning; every line is checked to be a ballot and its proof."""

    def __init__(self, file: Any, stop: int, name: str, option_count: int,
                 first_line: int) -> None:
        self._file = file
        self._stop = stop
        self._name = name
        self._ballot_tokens = 4 * option_count
        self._proof_tokens = tuple(_line_tokens(option_count, version)[1] for version in (1, 2))
        self._most_bytes = _LINE_BYTES_PER_TOKEN * (self._ballot_tokens + self._proof_tokens[1])
        self._options = option_count
        self.first_line = first_line
        self.refusal: Optional[InvalidArtifactError] = None

    def _refuse(self, number: int, why: str) -> InvalidArtifactError:
        self.refusal = InvalidArtifactError(f"{self._name} line {number}: {why}", Status.INVALID)
        return self.refusal

    def _ballot(self, line: bytes, number: int) -> bytes:
        if line.endswith(b"\n"):
            line = line[:-1]
        if len(line) > self._most_bytes:
            raise self._refuse(number, f"longer than a ballot line of {self._options} options "
                                       f"can be (more than {self._most_bytes} bytes)")
        if line.endswith(b"\r"):
            raise self._refuse(number, "a CR before the line feed (a Windows line ending)")
        if not line:
            raise self._refuse(number, "an empty line, not a ballot and its proof")
        tokens = line.split(b" ")
        for index, token in enumerate(tokens, 1):
            if not _TOKEN.fullmatch(token):
                shown = token[:24].decode("ascii", "replace")
                raise self._refuse(number, f"token {index} ({shown!r}): "
                                           + ("tokens are one space apart" if not token else
                                              "white space other than one space in the line"))
        proof = len(tokens) - self._ballot_tokens
        if proof not in self._proof_tokens:
            raise self._refuse(number, f"{len(tokens)} tokens, not a ballot line of "
                                       f"{self._options} options (its ballot's "
                                       f"{self._ballot_tokens} tokens, then a proof of "
                                       f"{self._proof_tokens[0]} or {self._proof_tokens[1]})")
        return b" ".join(tokens[:self._ballot_tokens])

    def __iter__(self) -> Iterator[bytes]:
        number = self.first_line
        while self._file.tell() < self._stop:
            # Enough to tell a line too long, never more.
            line = self._file.readline(self._most_bytes + 2)
            if not line:
                raise OSError(f"{self._name}: the file ended {self._stop - self._file.tell()} "
                              "bytes early")
            yield self._ballot(line, number)
            number += 1

    def line_of(self, failure: Error) -> Error:
        """The library's report on the k-th ballot of the stream, as a report on its line."""
        found = _STREAM_BALLOT.fullmatch(failure.message)
        if not found:
            return type(failure)(f"{self._name}: {failure.message}", failure.status)
        number = self.first_line + int(found.group(1)) - 1
        return type(failure)(f"{self._name} line {number}: {found.group(2)}", failure.status)


def _add_record_lines(lines: _RecordLines, option_count: int) -> Optional[str]:
    ballots = iter(lines)
    first = next(ballots, None)
    if first is None:
        return None
    try:
        return _calls.addec(itertools.chain([first], ballots), option_count)
    except Error as failure:
        if failure is lines.refusal:  # raised while reading a line, naming it already
            raise
        raise lines.line_of(failure) from None


def aggregate_part(path: PathLike, option_count: int, start: int = 0,
                   end: Optional[int] = None, size: Optional[int] = None,
                   mtime_ns: Optional[int] = None, *, record_lines: bool = False,
                   first_line: int = 1) -> Optional[str]:
    """The aggregate of the bytes [start, end) of a file (to its end by default), streamed
    through the library's addec; None when they hold no token. With size and mtime_ns, a file
    whose size or modification time differ is refused with ReadError: a part's result must not
    depend on when its task runs. With record_lines the bytes are whole ballot lines, as a
    record's ``ballots`` holds them, the first of them line number first_line of the file
    (for messages), and the ciphertexts of each are added."""
    name = os.fspath(path)
    with open(name, "rb") as file:
        status = os.fstat(file.fileno())
        if (size is not None and status.st_size != size) or (
                mtime_ns is not None and status.st_mtime_ns != mtime_ns):
            raise ReadError(f"{name}: changed since the aggregation began", Status.READ)
        stop = status.st_size if end is None else end
        file.seek(start)
        if record_lines:
            count, _ = _ballot_tokens(option_count)
            return _add_record_lines(_RecordLines(file, stop, name, count, first_line), count)
        part = _Range(file, start, stop, name)
        if not part.holds_token():
            return None
        return _calls.addec(part, option_count)


def _sum(option_count: int, *aggregates: Optional[str]) -> Optional[str]:
    """The sum of partial aggregates; None for parts that held no ballot."""
    present = [text for text in aggregates if text is not None]
    if len(present) <= 1:
        return present[0] if present else None
    return _calls.addec(present, option_count)


# The task graph -----------------------------------------------------------------------------


def expand_paths(paths_or_globs: Union[PathLike, Iterable[PathLike]]) -> List[str]:
    """The files named: a path or a glob, or an iterable of them. A glob is expanded here, in
    sorted order, and must match a file; a path that names no file is left for the task that
    opens it to report. A file named twice counts once."""
    if isinstance(paths_or_globs, (str, os.PathLike)):
        paths_or_globs = [paths_or_globs]
    files: List[str] = []
    seen = set()
    for item in paths_or_globs:
        name = os.fspath(item)
        if glob.has_magic(name):
            matches = sorted(path for path in glob.glob(name) if not os.path.isdir(path))
            if not matches:
                raise NoMatchError(name)
        else:
            matches = [name]
        for path in matches:
            real = os.path.realpath(path)
            if real not in seen:
                seen.add(real)
                files.append(real)
    return files


def _groups(items: Sequence[Any], size: int) -> Iterator[Sequence[Any]]:
    for first in range(0, len(items), size):
        yield items[first:first + size]


def _no_ballots(files: Sequence[str], option_count: int) -> InfinityError:
    return InfinityError(
        f"no ballot in any of the {len(files)} files: the aggregate of no ballots is {option_count}"
        " pairs of the point at infinity, which has no text that can be read back",
        Status.INFINITY)


def _show_progress(progress: Optional[bool]) -> bool:
    if progress is None:
        return sys.stderr.isatty()
    return bool(progress)


def _run(client: Any, files: List[str], option_count: int, block_bytes: Optional[int],
         fan_in: int, progress: bool, record_lines: bool) -> str:
    import distributed
    from dask.base import tokenize

    # A plan is made afresh by every call: it reads the file's size and time as they are now.
    run = uuid.uuid4().hex
    plan_futures = [client.submit(_plan_or_failure, path, option_count, block_bytes,
                                  record_lines,
                                  key=f"ectally-plan-{tokenize(path, option_count, run)}")
                    for path in files]
    plans = client.gather(plan_futures)
    del plan_futures
    for plan in plans:
        if isinstance(plan, BaseException):
            raise plan

    level = []
    for path, (size, mtime_ns, ranges) in zip(files, plans):
        for start, end, *lines in ranges:
            # Record lines are another reading of the same bytes: a key of their own.
            read = (path, option_count, start, end, size, mtime_ns, *(["lines"] + lines
                                                                        if lines else []))
            key = f"ectally-part-{tokenize(*read)}"
            level.append(client.submit(aggregate_part, path, option_count, start, end, size,
                                       mtime_ns, record_lines=bool(lines),
                                       first_line=lines[0] if lines else 1, key=key))
    parts = list(level)
    every = list(level)
    while len(level) > 1:
        above = []
        for group in _groups(level, fan_in):
            if len(group) == 1:
                above.append(group[0])
                continue
            key = f"ectally-sum-{tokenize(option_count, [future.key for future in group])}"
            above.append(client.submit(_sum, option_count, *group, key=key))
            every.append(above[-1])
        level = above
    if progress and every:
        # Dask draws its bar on standard output, which belongs to the aggregate.
        with contextlib.redirect_stdout(sys.stderr):
            distributed.progress(every)
    try:
        result = level[0].result() if level else None
    except Exception:
        # The sum above hands on whichever failure of its parts came first in time: the one
        # reported is that of the first part in the files' order, whatever the scheduling.
        distributed.wait(parts)
        for part in parts:
            if part.status == "error":
                raise part.exception() from None
        raise
    if result is None:
        raise _no_ballots(files, option_count)
    return result


def aggregate(paths_or_globs: Union[PathLike, Iterable[PathLike]], option_count: int,
              client: Any = None, *, block_bytes: Optional[int] = BLOCK_BYTES,
              fan_in: int = FAN_IN, progress: Optional[bool] = None,
              record_lines: bool = False) -> str:
    """The aggregate of the ballots in the files named (paths or globs), computed on a Dask
    cluster: one task per part (a file, or a block of whole ballots of a file larger than
    block_bytes), then a tree of sum tasks, fan_in partial aggregates at a time.

    `client` is a dask.distributed Client; by default the current one, or, when there is
    none, a local cluster of worker processes (one per CPU this process may use) made for
    this call. Globs are expanded here; the workers open the files by the same paths.
    `progress` shows Dask's progress bar on standard error: by default only when standard
    error is a terminal. `record_lines` reads every file as lines of a record's ``ballots``,
    a ballot and its proof each, and adds the ballots (see the module's description).

    Tasks are keyed by what they read, so that a retried task is counted once (see the
    module's description). Raises InfinityError when no file holds a ballot, and
    otherwise the library's error of the first part that fails, in the order of the files and
    of the parts in each."""
    count, _ = _ballot_tokens(option_count)
    if block_bytes is not None and operator.index(block_bytes) < 0:
        raise ArgumentError(f"block_bytes: {block_bytes} is negative", Status.ARGUMENT)
    if operator.index(fan_in) < 2:
        raise ArgumentError(f"fan_in: {fan_in} is fewer than 2", Status.ARGUMENT)
    files = expand_paths(paths_or_globs)
    show = _show_progress(progress)
    with _cluster_client(client) as chosen:
        return _run(chosen, files, count, block_bytes, fan_in, show, bool(record_lines))


# Verification of a record ------------------------------------------------------------------


def verify_part(folder: PathLike, election: str, start: int, end: int, first_line: int,
                size: Optional[int] = None, mtime_ns: Optional[int] = None,
                threads: int = 1) -> str:
    """The bytes [start, end) of the record's ``ballots`` (whole lines, the first of them line
    first_line), verified through the library on `threads` threads for `election`, the text
    the library's verifier hands out: the part's text, for the verifier to take back. With
    size and mtime_ns, a file that changed since the parts were planned is refused with
    ReadError."""
    name = os.path.join(os.fspath(folder), "ballots")
    status = os.stat(name)
    if (size is not None and status.st_size != size) or (
            mtime_ns is not None and status.st_mtime_ns != mtime_ns):
        raise ReadError(f"{name}: changed since the verification began", Status.READ)
    return _calls._result(*_calls._invoke(
        _calls._lib.ectally_verify_ballot_range, _calls._path(folder, "folder"),
        _calls._text(election, "election"), start, end, first_line,
        _calls._int32(threads, "threads")))


def _share_ballots(client: Any, folder: str, election: str, size: int, parts: int,
                   block_bytes: int, threads: int) -> None:
    """Has every part of the ballots file verified on the cluster and hands the parts back to
    the library's verifier in the order of the file, each as soon as it is there."""
    from dask.base import tokenize

    ballots = os.path.join(folder, "ballots")
    planned, mtime_ns, ranges = _plan(ballots, 1, block_bytes, record_lines=True)
    if planned != size:
        raise ReadError(f"{ballots}: changed while it was verified ({size} bytes, then "
                        f"{planned})", Status.READ)
    run = uuid.uuid4().hex
    futures = [client.submit(verify_part, folder, election, start, end, first, size, mtime_ns,
                             threads, key=f"ectally-verify-{tokenize(folder, start, end, run)}")
               for start, end, first in ranges]
    report = _calls._library.ErrorReport()
    for at, future in enumerate(futures):
        part = future.result()
        futures[at] = None  # its result goes as soon as the verifier has it
        status = _calls._lib.ectally_ballot_parts_add(parts, part.encode("ascii"),
                                                      ctypes.byref(report))
        if status != Status.OK:
            raise _calls._failure(status, report.message.decode("utf-8", "backslashreplace"))


def verify(folder: PathLike, client: Any = None, *, block_bytes: int = VERIFY_BLOCK_BYTES,
           threads: int = 1) -> str:
    """The verifier's report of the election record in `folder`, as ``ectally verify`` and
    ``ectally.verify`` give it, byte for byte, with its ballots verified on a Dask cluster: the
    ``ballots`` file is cut at line starts into parts of about block_bytes, each part is
    verified by a worker through the library (on `threads` threads; the workers open the
    record by the same path), and the library's verifier checks the rest of the record once,
    on this machine, with what the parts found: their faults, named by the line in the whole
    file, their aggregates and their ballots' fingerprints, for the check that no ballot is
    there twice.

    `client` is a dask.distributed Client; by default the current one, or a local cluster of
    worker processes made for this call. Raises ProofError carrying the report when a check
    fails, ReadError (an OSError) when the folder cannot be read or the ballots file changed
    while it was verified, and the first failure of a part's task."""
    if operator.index(block_bytes) < 1:
        raise ArgumentError(f"block_bytes: {block_bytes} is fewer than 1", Status.ARGUMENT)
    if client is None:
        with _cluster_client(None) as chosen:
            return verify(folder, chosen, block_bytes=block_bytes, threads=threads)
    name = os.fspath(folder)
    failures: List[BaseException] = []

    def share(_context: Any, election: bytes, size: int, parts: int) -> int:
        try:
            _share_ballots(client, name, election.decode("ascii"), size, parts, block_bytes,
                           threads)
        except BaseException as exc:  # raised once the library's call has returned
            failures.append(exc)
            return 1
        return 0

    callback = _calls._library.SHARE_CALLBACK(share)
    sharer = _calls._library.BallotSharer(size=ctypes.sizeof(_calls._library.BallotSharer),
                                          share=callback, context=None)
    result = ctypes.c_void_p()
    report = _calls._library.ErrorReport()
    status = _calls._lib.ectally_verify_record_shared(
        _calls._path(folder, "folder"), ctypes.byref(sharer), ctypes.byref(result),
        ctypes.byref(report))
    if failures:
        _proofs._take(result)
        raise failures[0]
    return _proofs._record_report(folder, status, result, report)


def _cpus() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # not Linux
        return os.cpu_count() or 1


@contextlib.contextmanager
def _cluster_client(client: Any) -> Iterator[Any]:
    """The client to run on: `client` when given, else the current one, else a local cluster
    of worker processes made for this call and closed after it."""
    try:
        import distributed
    except ImportError as exc:
        raise ImportError("ectally.distributed needs Dask's distributed scheduler (Debian: "
                          "apt-get install python3-distributed python3-dask)") from exc
    if client is None:
        try:
            client = distributed.default_client()
        except ValueError:
            with _local_client(None) as own:
                yield own
            return
    yield client


@contextlib.contextmanager
def _local_client(workers: Optional[int]) -> Iterator[Any]:
    """A client of a local cluster of worker processes, one thread each (addec is CPU bound;
    one process per core keeps each worker's memory its own)."""
    import distributed

    with warnings.catch_warnings():
        # The scheduler's HTTP endpoint moves to a free port when 8787 is taken: nothing to say.
        warnings.filterwarnings("ignore", "Port .* is already in use", UserWarning)
        cluster = distributed.LocalCluster(n_workers=workers or _cpus(), threads_per_worker=1,
                                           processes=True, dashboard_address=None)
    with cluster, distributed.Client(cluster) as client:
        yield client


# The command line ---------------------------------------------------------------------------


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> None:  # type: ignore[override]
        self.print_usage(sys.stderr)
        self.exit(1, f"{self.prog}: {message}\n")


def _parser() -> argparse.ArgumentParser:
    parser = _Parser(
        prog="python3 -m ectally.distributed",
        description="Aggregates the ballots of many files on a Dask cluster and prints the "
                    "aggregate as `ectally addec` does (no line feed after it).",
        epilog="Exit status: 0 with the aggregate on standard output; 1 for a wrong command "
               "line (an option count below 1 too), a file that cannot be read, a glob that "
               "matches no file or a scheduler out of reach; 2 for a library error (also when "
               "no file holds a ballot), its report on standard error.")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a running Dask scheduler (tcp://HOST:PORT); by default a local "
                             "cluster is made")
    parser.add_argument("--timeout", metavar="SECONDS", type=float, default=CONNECT_TIMEOUT,
                        help=f"how long to wait for the scheduler of --scheduler (default "
                             f"{CONNECT_TIMEOUT:g})")
    parser.add_argument("--workers", metavar="K", type=int,
                        help="worker processes of the local cluster (default: the CPUs this "
                             "process may use)")
    parser.add_argument("--block-bytes", metavar="BYTES", type=int, default=BLOCK_BYTES,
                        help=f"files larger than this are cut into parts of whole ballots "
                             f"(default {BLOCK_BYTES}; 0: never)")
    parser.add_argument("--record-lines", action="store_true",
                        help="the files hold ballot lines as a record's `ballots` does, each a "
                             "ballot (4*N tokens), one space, its proof: the ballots are added")
    shown = parser.add_mutually_exclusive_group()
    shown.add_argument("--progress", dest="progress", action="store_const", const=True,
                       help="show the progress bar even when standard error is no terminal")
    shown.add_argument("--no-progress", dest="progress", action="store_const", const=False,
                       help="never show the progress bar")
    parser.add_argument("files", nargs="+", metavar="FILES",
                        help="ballot files or globs (quoted, to be expanded here)")
    parser.add_argument("option_count", metavar="N", type=int, help="the number of options")
    return parser


def main(argv: Optional[Sequence[str]] = None) -> int:
    """The command line; returns the exit status."""
    parser = _parser()
    arguments = parser.parse_args(argv)
    if arguments.scheduler and arguments.workers is not None:
        parser.error("--workers makes a local cluster: not with --scheduler")
    if arguments.workers is not None and arguments.workers < 1:
        parser.error(f"--workers: {arguments.workers} is fewer than 1")
    if not arguments.timeout > 0:
        parser.error(f"--timeout: {arguments.timeout:g} is not a positive number of seconds")
    if arguments.block_bytes < 0:
        parser.error(f"--block-bytes: {arguments.block_bytes} is negative")
    if arguments.option_count < 1:
        parser.error(f"N: {arguments.option_count} is not a number of options (1 or more)")
    prog = parser.prog
    try:
        import distributed
    except ImportError as exc:
        print(f"{prog}: needs Dask's distributed scheduler (Debian: apt-get install "
              f"python3-distributed python3-dask): {exc}", file=sys.stderr)
        return 1
    if arguments.scheduler:
        try:
            client_made: Any = distributed.Client(arguments.scheduler,
                                                  timeout=arguments.timeout)
        except (OSError, TimeoutError) as exc:
            print(f"{prog}: cannot reach the scheduler {arguments.scheduler}: {exc}",
                  file=sys.stderr)
            return 1
    else:
        client_made = _local_client(arguments.workers)
    try:
        with client_made as client:
            result = aggregate(arguments.files, arguments.option_count, client,
                               block_bytes=arguments.block_bytes or None,
                               progress=arguments.progress,
                               record_lines=arguments.record_lines)
    except NoMatchError as exc:
        print(f"{prog}: no file matches {exc.filename!r}", file=sys.stderr)
        return 1
    except OSError as exc:
        print(f"{prog}: cannot read {exc.filename or ''!r}: {exc.strerror or exc}",
              file=sys.stderr)
        return 1
    except Error as exc:
        print(f"{prog}: {exc.message} ({_calls.status_text(exc.status)})", file=sys.stderr)
        return 2
    try:
        sys.stdout.write(result)
        sys.stdout.flush()
    except OSError as exc:
        print(f"{prog}: the aggregate could not be written: {exc}", file=sys.stderr)
        return 3
    return 0
