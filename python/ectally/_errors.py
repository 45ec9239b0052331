"""The statuses of the safe calls and the exception raised for each."""

from __future__ import annotations

import enum
import errno
import os
import re
from typing import Dict, List, Optional, Tuple, Type, Union


class Status(enum.IntEnum):
    """What a safe call reports: ECTALLY_OK and the ECTALLY_E_* statuses."""

    OK = 0
    NULL_ARGUMENT = 1
    INPUT_FORMAT = 2
    NUMBER_TOO_BIG = 3
    TOO_MANY_DIGITS = 4
    OUT_OF_MEMORY = 5
    ENTROPY = 6
    READ = 7
    INFINITY = 8
    COUNT_NOT_FOUND = 9
    INVALID = 10
    ARGUMENT = 11
    INTERNAL = 12
    PROOF = 13
    STEP = 14


class Error(Exception):
    """Any failure of an ectally call.

    ``status`` is the call's Status; ``message`` the library's text for a person, naming the
    argument, the token and what is wrong with it. No message holds any part of a secret.
    """

    status: Union[Status, int] = Status.INTERNAL

    def __init__(self, message: str = "", status: Optional[Union[Status, int]] = None):
        super().__init__(message)
        self.message = message
        if status is not None:
            self.status = status

    def __str__(self) -> str:
        return self.message or f"ectally status {int(self.status)}"


class NullArgumentError(Error, TypeError):
    """A text argument was None."""

    status = Status.NULL_ARGUMENT


class InputFormatError(Error, ValueError):
    """A token read as a radix-64 integer holds a character outside its alphabet, or a text
    holds a character that the library cannot be handed (not ASCII, or NUL)."""

    status = Status.INPUT_FORMAT


class NumberTooBigError(Error, ValueError):
    """A radix-64 integer of 2^300 or more."""

    status = Status.NUMBER_TOO_BIG


class TooManyDigitsError(Error, ValueError):
    """A radix-64 integer of more than 100 digit positions."""

    status = Status.TOO_MANY_DIGITS


class OutOfMemoryError(Error, MemoryError):
    """Memory exhausted, or an option count whose storage could never fit in memory."""

    status = Status.OUT_OF_MEMORY


class EntropyError(Error):
    """The operating system's entropy source failed."""

    status = Status.ENTROPY


class ReadError(Error, OSError):
    """A file, folder, file object or iterable could not be read. Also an OSError: where the
    library names the file and the system's reason, ``errno``, ``strerror`` and ``filename``
    say them, and the error is one of the subclasses NotFoundError (a FileNotFoundError),
    NoPermissionError (a PermissionError) or NotAFolderError (a NotADirectoryError). For a
    file object or iterable that failed, the exception it raised is chained as __cause__."""

    status = Status.READ


class NotFoundError(ReadError, FileNotFoundError):
    """ReadError: a file or folder that is not there (ENOENT)."""


class NoPermissionError(ReadError, PermissionError):
    """ReadError: a file or folder that this process may not open (EACCES, EPERM)."""


class NotAFolderError(ReadError, NotADirectoryError):
    """ReadError: a path whose folder is a file (ENOTDIR)."""


_READ_CLASSES: Dict[int, Type[ReadError]] = {
    errno.ENOENT: NotFoundError, errno.EACCES: NoPermissionError,
    errno.EPERM: NoPermissionError, errno.ENOTDIR: NotAFolderError}


def read_error(message: str, filename: Optional[str] = None) -> ReadError:
    """The ReadError of the library's message "FILE: REASON" (or "cannot read 'FILE': REASON"),
    with the errno whose text is REASON and FILE (or ``filename``) as its filename; a plain
    ReadError when REASON is not a system's reason."""
    head, _, reason = message.rpartition(": ")
    code = next((number for number in sorted(errno.errorcode)
                 if os.strerror(number) == reason), 0)
    if not code:
        return ReadError(message, Status.READ)
    error = _READ_CLASSES.get(code, ReadError)(message, Status.READ)
    if filename is None:
        quoted = re.search(r"cannot read '(.*)'$", head, re.DOTALL)
        filename = quoted.group(1) if quoted else head
    error.errno, error.strerror, error.filename = code, reason, filename
    return error


class InfinityError(Error, ValueError):
    """The result would hold the point at infinity, which no reader can read back."""

    status = Status.INFINITY


class CountNotFoundError(Error):
    """At least one option's count was not found below the search bound.

    ``counts`` still holds every count, such options given as the bound (100000).
    """

    status = Status.COUNT_NOT_FOUND

    def __init__(self, message: str = "", status: Optional[Union[Status, int]] = None,
                 counts: Optional[List[int]] = None):
        super().__init__(message, status)
        self.counts: List[int] = list(counts or [])


class InvalidArtifactError(Error, ValueError):
    """check(): the artifact is not one that the writers produce."""

    status = Status.INVALID


class ArgumentError(Error, ValueError):
    """An argument outside what the call accepts, such as an unknown artifact kind or a
    number that does not fit the library's 32-bit integers."""

    status = Status.ARGUMENT


class ProofError(Error, ValueError):
    """A proof that does not hold, or an election record that fails a check. For a record,
    ``report`` holds the verifier's whole report, one line per check."""

    status = Status.PROOF

    def __init__(self, message: str = "", status: Optional[Union[Status, int]] = None,
                 report: str = ""):
        super().__init__(message, status)
        self.report = report


class StepError(Error):
    """An election step run twice, or before the steps it needs; nothing was changed."""

    status = Status.STEP


class InternalError(Error):
    """A fault inside the library that no other status describes."""

    status = Status.INTERNAL


_CLASSES: Tuple[Type[Error], ...] = (
    NullArgumentError, InputFormatError, NumberTooBigError, TooManyDigitsError, OutOfMemoryError,
    EntropyError, ReadError, InfinityError, CountNotFoundError, InvalidArtifactError,
    ArgumentError, ProofError, StepError, InternalError)
_BY_STATUS: Dict[int, Type[Error]] = {cls.status: cls for cls in _CLASSES}


def make_error(status: int, message: str) -> Error:
    """The exception of a failed call's status and message."""
    if status == Status.READ:
        return read_error(message)
    return error_class(status)(message, status_of(status))


def error_class(status: int) -> Type[Error]:
    """The exception class raised for a status (Error itself for one this package does not
    know, which a newer library might report)."""
    return _BY_STATUS.get(status, Error)


def status_of(value: int) -> Union[Status, int]:
    try:
        return Status(value)
    except ValueError:
        return value
