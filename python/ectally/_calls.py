"""The seven election operations and check(), each one safe call of the library."""

from __future__ import annotations

import ctypes
import enum
import io
import operator
import os
from typing import Any, Callable, Iterable, Iterator, List, Optional, Tuple, Union

from . import _library
from ._errors import (ArgumentError, CountNotFoundError, Error, InputFormatError, InternalError,
                      InvalidArtifactError, ReadError, Status, make_error)

_lib, library_path = _library.load()

#: The search bound of tally() unless told otherwise; an option whose count is not below the
#: bound is reported by CountNotFoundError.
SEARCH_BOUND = 100000
#: The largest bound tally() takes: counts up to about 10^12. Its table of baby steps takes 16
#: bytes for each of the square root of the bound's steps (16 MiB for this one).
MAX_SEARCH_BOUND = 2**40

Text = Union[str, bytes, bytearray, memoryview]
_INT32 = (-(2**31), 2**31 - 1)


class Artifact(enum.IntEnum):
    """The artifacts that check() knows."""

    PARAMS = 1
    PUBLIC_LINE = 2
    JOINT_KEY = 3
    BALLOT = 4
    AGGREGATE = 5
    PARTIAL = 6
    SECRET_LINE = 7


_ARTIFACT_NAMES = {
    **{kind.name: kind for kind in Artifact},
    "PARAMETERS": Artifact.PARAMS,
    "PUBLIC": Artifact.PUBLIC_LINE,
    "KEY": Artifact.JOINT_KEY,
    "PARTIAL_DECRYPTION": Artifact.PARTIAL,
    "SECRET": Artifact.SECRET_LINE,
}


class KeyShare:
    """A trustee's key share: the public line, which goes to combpk, and the secret line, which
    the trustee keeps for dec.

    The secret line lives in a buffer of its own that wipe() overwrites with zeros; a key share
    is wiped when it leaves a ``with`` block and when it is collected. ``secret`` is a
    read-only view of that buffer (bytes-like: dec and check take it as it is); it raises
    ValueError once the share is wiped. Its repr never shows the secret."""

    __slots__ = ("public", "_secret")

    def __init__(self, public: str, secret: Union[str, bytes, bytearray, memoryview]) -> None:
        self.public = public
        self._secret: Optional[bytearray] = (bytearray(secret, "ascii") if isinstance(secret, str)
                                              else bytearray(secret))

    @property
    def secret(self) -> memoryview:
        """The secret line's bytes, as a read-only view of the buffer that wipe() clears."""
        if self._secret is None:
            raise ValueError("this key share has been wiped")
        return memoryview(self._secret).toreadonly()

    @property
    def wiped(self) -> bool:
        return self._secret is None

    def wipe(self) -> None:
        """Overwrites the secret line with zeros and lets go of it; the public line stays."""
        secret = getattr(self, "_secret", None)  # unset when __init__ failed
        if secret is not None:
            _wipe(secret)
            self._secret = None

    def __enter__(self) -> "KeyShare":
        return self

    def __exit__(self, *exc_info: Any) -> None:
        self.wipe()

    def __del__(self) -> None:
        self.wipe()

    def __repr__(self) -> str:
        state = "<wiped>" if self._secret is None else "<hidden>"
        return f"KeyShare(public={self.public!r}, secret={state})"


def _wipe(buffer: bytearray) -> None:
    """Zeros in place: the buffer keeps its memory, so no copy is left where it was."""
    if buffer:
        ctypes.memset((ctypes.c_char * len(buffer)).from_buffer(buffer), 0, len(buffer))


def _take_key_share(pointer: ctypes.c_void_p) -> Optional[KeyShare]:
    """The key share of a result pointer, its secret line copied straight from the library's
    memory into the share's own buffer (never into a str or bytes, which cannot be wiped), then
    wiped and freed by the library."""
    if not pointer.value:
        return None
    try:
        length = _strlen(pointer.value)
        whole = bytearray(length)
        if length:
            ctypes.memmove((ctypes.c_char * length).from_buffer(whole), pointer.value, length)
    finally:
        _lib.ectally_free(pointer)
    try:
        separator = whole.find(b"\n")
        if separator < 0 or whole.find(b"\n", separator + 1) >= 0:
            raise InternalError("keygen: the key share is not two lines", Status.INTERNAL)
        share = KeyShare(bytes(whole[:separator]).decode("ascii"), b"")
        share._secret = whole[separator + 1:]
        return share
    finally:
        _wipe(whole)


def _strlen(address: int) -> int:
    """The length of a NUL-terminated text at `address`, read in place."""
    length = 0
    while ctypes.c_char.from_address(address + length).value != b"\0":
        length += 1
    return length


# Reading arguments -------------------------------------------------------------------------


def _not_ascii(name: str, position: int, character: str, secret: bool) -> str:
    if secret:  # a secret's characters are never named
        return f"{name}: character {position} is not ASCII"
    return f"{name}: character {position} ({character!r}) is not ASCII"


def _ascii(value: str, name: str, secret: bool = False, fault: type = InputFormatError,
           offset: int = 0) -> bytes:
    """A str as the bytes the library reads. A character beyond ASCII would reach the library
    as several bytes that no token alphabet holds, and parity tokens would read them silently:
    it is refused here instead."""
    try:
        return value.encode("ascii")
    except UnicodeEncodeError as exc:
        raise fault(_not_ascii(name, offset + exc.start + 1, value[exc.start], secret)) from None


def _text(value: Any, name: str, fault: type = InputFormatError) -> Optional[bytes]:
    """A text argument as a NUL-terminated text for the library (None goes through as NULL,
    which the library reports itself)."""
    if value is None:
        return None
    if isinstance(value, str):
        data = _ascii(value, name, fault=fault)
    elif isinstance(value, (bytes, bytearray, memoryview)):
        data = bytes(value)
    else:
        raise TypeError(f"{name}: expected str or bytes, not {type(value).__name__}")
    # The library reads up to the first NUL: what follows it would be dropped without a word.
    nul = data.find(b"\0")
    if nul >= 0:
        raise fault(f"{name}: character {nul + 1} is NUL, which would end the text there")
    return data


def _path(value: Any, name: str) -> bytes:
    """A path argument (str, bytes or os.PathLike) as the bytes the library opens. The
    library reads a path up to its first NUL, so a NUL would have it open another file than
    the one named: refused as in a text argument."""
    data = os.fsencode(value)
    nul = data.find(b"\0")
    if nul >= 0:
        raise InputFormatError(f"{name}: character {nul + 1} is NUL, which would end the path "
                               "there")
    return data


class _SecretText:
    """A secret line in a buffer of our own, of its exact size, handed to the library and
    wiped when done. (The str or bytes the caller holds is the caller's to keep or drop.)"""

    def __init__(self, value: Any, name: str, fault: type = InputFormatError) -> None:
        if isinstance(value, KeyShare):
            value = value.secret
        self._buffer: Optional[ctypes.Array[ctypes.c_char]] = None
        if value is None:
            return
        if isinstance(value, str):
            try:
                data = bytearray(value, "ascii")
            except UnicodeEncodeError as exc:
                raise fault(_not_ascii(name, exc.start + 1, "", True)) from None
        elif isinstance(value, (bytes, bytearray, memoryview)):
            data = bytearray(value)
        else:
            raise TypeError(f"{name}: expected str or bytes, not {type(value).__name__}")
        try:
            nul = data.find(b"\0")
            if nul >= 0:
                raise fault(f"{name}: character {nul + 1} is NUL, which would end the text there")
            # Sized once: a buffer that grew would leave a copy behind in the memory it left.
            self._buffer = ctypes.create_string_buffer(len(data) + 1)
            if data:
                ctypes.memmove(self._buffer, (ctypes.c_char * len(data)).from_buffer(data),
                               len(data))
        finally:
            _wipe(data)

    def __enter__(self) -> Any:
        return self._buffer

    def __exit__(self, *exc_info: Any) -> None:
        self.wipe()

    def wipe(self) -> None:
        if self._buffer is not None:
            ctypes.memset(self._buffer, 0, len(self._buffer))


def _int32(value: Any, name: str) -> int:
    number = operator.index(value)
    if not _INT32[0] <= number <= _INT32[1]:
        raise ArgumentError(f"{name}: {number} does not fit in 32 bits")
    return number


def _is_file(value: Any) -> bool:
    return callable(getattr(value, "read", None))


def _is_text(value: Any) -> bool:
    return isinstance(value, (str, bytes, bytearray, memoryview))


# Calling -----------------------------------------------------------------------------------


def _invoke(function: Callable[..., int], *arguments: Any) -> Tuple[int, Optional[bytes], str]:
    """Runs one safe call: its status, its result (copied, then wiped and freed by the
    library) and its message."""
    result = ctypes.c_void_p()
    report = _library.ErrorReport()
    status = function(*arguments, ctypes.byref(result), ctypes.byref(report))
    text = None
    if result.value:
        try:
            text = ctypes.string_at(result.value)
        finally:
            _lib.ectally_free(result)
    return status, text, report.message.decode("utf-8", "backslashreplace")


def _failure(status: int, message: str) -> Error:
    return make_error(status, message or status_text(status))


def _result(status: int, text: Optional[bytes], message: str) -> str:
    if status != Status.OK:
        raise _failure(status, message)
    if text is None:
        raise InternalError("the library reported success without a result", Status.INTERNAL)
    return text.decode("ascii")


class _Pieces:
    """A file object or an iterable of texts handed to the library in pieces through a read
    callback, so that only one piece is held at a time.

    An exception raised while reading is kept, the callback returns -1 (the library then ends
    the call with its read status), and the exception is raised again once the call is back.
    """

    def __init__(self, source: Any, name: str) -> None:
        self._name = name
        self._pending = memoryview(b"")
        self._offset = 0  # characters handed over so far, for messages
        self.failure: Optional[BaseException] = None
        self._file = source if _is_file(source) else None
        self._items: Optional[Iterator[Any]] = None if self._file is not None else iter(source)
        self._item_number = 0
        self._readinto = (self._file is not None and not isinstance(self._file, io.TextIOBase)
                          and callable(getattr(self._file, "readinto", None)))
        # The callback object must outlive the call: it is kept here.
        self._callback = _library.READ_CALLBACK(self._read)
        self.reader = _library.Reader(self._callback, None)

    def _read(self, _context: Any, buffer: int, size: int) -> int:
        if self.failure is not None:
            return -1
        try:
            return self._fill(buffer, size)
        except BaseException as exc:  # nothing may cross back into the library
            self.failure = exc
            return -1

    def _fill(self, buffer: int, size: int) -> int:
        if not self._pending and self._readinto:
            # A plain byte view ("B"): ctypes' own format ("<B") is refused by slice assignment.
            into = memoryview((ctypes.c_ubyte * size).from_address(buffer)).cast("B")
            got = self._file.readinto(into)  # type: ignore[union-attr]
            if got is None:
                raise BlockingIOError(f"{self._name}: the file has no data ready (non-blocking)")
            if not 0 <= got <= size:
                raise ValueError(f"{self._name}: readinto() returned {got} for {size} bytes")
            self._offset += got
            return got
        while not self._pending:
            piece = self._next_piece(size)
            if piece is None:
                return 0
            self._pending = memoryview(piece)
        count = min(size, len(self._pending))
        ctypes.memmove(buffer, bytes(self._pending[:count]), count)
        self._pending = self._pending[count:]
        return count

    def _next_piece(self, size: int) -> Optional[bytes]:
        """The next bytes to hand over, b"" for nothing yet, None at the end."""
        if self._file is not None:
            data = self._file.read(size)
            if data is None:
                raise BlockingIOError(f"{self._name}: the file has no data ready (non-blocking)")
            if not data:
                return None
            piece = self._bytes(data, self._name, self._offset)
        else:
            assert self._items is not None
            try:
                item = next(self._items)
            except StopIteration:
                return None
            self._item_number += 1
            label = f"{self._name}: item {self._item_number}"
            # Items are whole texts (ballots, partial decryptions): white space between them
            # keeps the last token of one from running into the first of the next.
            piece = (b"\n" if self._item_number > 1 else b"") + self._bytes(item, label, 0)
        self._offset += len(piece)
        return piece

    @staticmethod
    def _bytes(data: Any, label: str, offset: int) -> bytes:
        if isinstance(data, str):
            return _ascii(data, label, offset=offset)
        if isinstance(data, (bytes, bytearray, memoryview)):
            return bytes(data)
        raise TypeError(f"{label}: expected str or bytes, not {type(data).__name__}")

    def raise_failure(self) -> None:
        """Raises what went wrong while reading, if anything did."""
        failure = self.failure
        if failure is None:
            return
        self.failure = None
        if isinstance(failure, Error) or not isinstance(failure, Exception):
            raise failure  # our own faults, and KeyboardInterrupt or SystemExit, as they are
        raise ReadError(f"{self._name}: reading failed: {type(failure).__name__}: {failure}",
                        Status.READ) from failure


def _invoke_reading(pieces: _Pieces, function: Callable[..., int],
                    *arguments: Any) -> Tuple[int, Optional[bytes], str]:
    """_invoke for a call that reads `pieces`; what failed while reading is raised first."""
    outcome = _invoke(function, *arguments)
    pieces.raise_failure()
    return outcome


# The operations ----------------------------------------------------------------------------


def version() -> str:
    """The version of the library loaded, "MAJOR.MINOR.PATCH"."""
    return _lib.ectally_version().decode("ascii")


def status_text(status: Union[Status, int]) -> str:
    """The library's short fixed description of a status, such as "input format error"."""
    return _lib.ectally_status_text(int(status)).decode("utf-8", "backslashreplace")


def param(seed: int) -> str:
    """The election parameters, two random points g and h. The seed is mixed into the random
    generator's seed; it never makes the result predictable."""
    return _result(*_invoke(_lib.ectally_param, _int32(seed, "seed_input")))


def keygen(params: Text) -> KeyShare:
    """A trustee's key share. The library's copy of it is wiped when it has been read; the
    share's own is wiped by its wipe() (or at the end of a ``with`` block)."""
    result = ctypes.c_void_p()
    report = _library.ErrorReport()
    status = _lib.ectally_keygen(_text(params, "params"), ctypes.byref(result),
                                 ctypes.byref(report))
    share = _take_key_share(result)
    if status != Status.OK:
        if share is not None:
            share.wipe()
        raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
    if share is None:
        raise InternalError("the library reported success without a result", Status.INTERNAL)
    return share


def combpk(params: Text, public_lines: Union[Text, Iterable[Union[Text, KeyShare]]]) -> str:
    """The joint key from the parameters and the public lines of all trustees: one text, or an
    iterable of lines (key shares stand for their public lines)."""
    if _is_text(public_lines) or public_lines is None:
        lines = _text(public_lines, "public_lines")
    else:
        parts = []
        for number, line in enumerate(public_lines, 1):
            if isinstance(line, KeyShare):
                line = line.public
            if line is None:
                raise TypeError(f"public_lines: item {number} is None")
            parts.append(_text(line, f"public_lines: item {number}"))
        lines = b"\n".join(parts)  # type: ignore[arg-type]
    return _result(*_invoke(_lib.ectally_combpk, _text(params, "params"), lines))


def enc(params: Text, joint_key: Text, choice: int, option_count: int) -> str:
    """A voter's ballot for `choice` (1 to option_count) under the joint key."""
    return _result(*_invoke(_lib.ectally_enc, _text(params, "params"),
                            _text(joint_key, "joint_key"), _int32(choice, "choice"),
                            _int32(option_count, "option_count")))


def addec(ballots: Union[Text, Iterable[Text], Any], option_count: int) -> str:
    """The aggregate of ballots (or earlier aggregates): one text, an iterable of ballot texts,
    or a file object opened in binary or text mode. Iterables and files are handed over in
    pieces, never held whole."""
    count = _int32(option_count, "option_count")
    if _is_text(ballots) or ballots is None:
        return _result(*_invoke(_lib.ectally_addec, _text(ballots, "ballots"), count))
    pieces = _Pieces(ballots, "ballots")
    return _result(*_invoke_reading(pieces, _lib.ectally_addec_stream,
                                 ctypes.byref(pieces.reader), count))


def dec(secret: Union[Text, KeyShare], aggregate: Text) -> str:
    """A trustee's partial decryption of the aggregate with its secret line (or key share)."""
    with _SecretText(secret, "secret") as secret_text:
        return _result(*_invoke(_lib.ectally_dec, secret_text, _text(aggregate, "aggregate")))


def tally(params: Text, aggregate: Text, partials: Union[Text, Iterable[Text], Any],
          option_count: int, bound: int = SEARCH_BOUND) -> List[int]:
    """The count of each option from the aggregate and the partial decryptions of all
    trustees (one text, an iterable of them, or a file object, streamed). Every count below
    `bound` (1 to MAX_SEARCH_BOUND) is found.

    Raises CountNotFoundError, with every count in its ``counts``, when an option's count is
    not below the bound: a trustee missing or repeated, or inputs that do not belong
    together."""
    params_text = _text(params, "params")
    aggregate_text = _text(aggregate, "aggregate")
    count = _int32(option_count, "option_count")
    if isinstance(bound, bool) or not isinstance(bound, int) or not 1 <= bound <= MAX_SEARCH_BOUND:
        raise ArgumentError(f"bound: {bound!r} is not a whole number from 1 to 2^40",
                            Status.ARGUMENT)
    if _is_text(partials) or partials is None:
        status, text, message = _invoke(_lib.ectally_tally_bounded, params_text, aggregate_text,
                                        _text(partials, "partials"), count, bound)
    else:
        pieces = _Pieces(partials, "partials")
        status, text, message = _invoke_reading(pieces, _lib.ectally_tally_bounded_stream,
                                             params_text, aggregate_text,
                                             ctypes.byref(pieces.reader), count, bound)
    if status == Status.COUNT_NOT_FOUND and text is not None:
        counts = [int(token) for token in text.decode("ascii").split()]
        raise CountNotFoundError(message or status_text(status), Status.COUNT_NOT_FOUND,
                                 counts=counts)
    return [int(token) for token in _result(status, text, message).split()]


def _artifact(kind: Union[Artifact, str, int]) -> int:
    if isinstance(kind, str):
        key = kind.strip().upper().replace("-", "_").replace(" ", "_")
        if key not in _ARTIFACT_NAMES:
            names = ", ".join(kind.name.lower() for kind in Artifact)
            raise ArgumentError(f"kind: {kind!r} is not an artifact; one of {names}",
                                Status.ARGUMENT)
        return _ARTIFACT_NAMES[key]
    # Numbers go to the library as they are: it names an unknown kind itself.
    return _int32(kind, "kind")


def check(kind: Union[Artifact, str, int], text: Text, option_count: int = 0) -> None:
    """Strict validation of one artifact before accepting it: returns None when `text` is
    exactly what the writers produce for `kind` (and option_count, for ballots, aggregates
    and partials), raises InvalidArtifactError naming the first wrong token otherwise."""
    artifact = _artifact(kind)
    count = _int32(option_count, "option_count")
    if artifact == Artifact.SECRET_LINE:
        with _SecretText(text, "text", InvalidArtifactError) as secret_text:
            report = _library.ErrorReport()
            status = _lib.ectally_check(artifact, secret_text, count, ctypes.byref(report))
    else:
        report = _library.ErrorReport()
        status = _lib.ectally_check(artifact, _text(text, "text", fault=InvalidArtifactError),
                                    count, ctypes.byref(report))
    if status != Status.OK:
        raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
