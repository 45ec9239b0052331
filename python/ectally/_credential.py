"""Voter credentials: a set of fresh codes and the sorted list of their public credentials, made
by the library (the README's "Voter credentials")."""

from __future__ import annotations

import ctypes
import hashlib
from typing import Any, Optional

from . import _library
from ._calls import Text, _failure, _lib, _strlen, _text
from ._errors import ArgumentError, InternalError, Status


class CredentialSet:
    """The codes of a new set of voters, and the public list that goes into the record.

    ``credentials`` is the list's text (one point token pair per line, sorted as bytes) and
    ``list_hash`` its SHA-256 in hex, the manifest's ``credentials`` line. The codes are the
    voters' secrets: they live in one buffer that wipe() overwrites with zeros (also when a
    ``with`` block ends and when the set is collected), are read through ``code(i)`` as
    read-only views of it, and never appear in the repr."""

    __slots__ = ("credentials", "list_hash", "_codes", "_count")

    def __init__(self, codes: bytearray, credentials: str) -> None:
        self._codes: Optional[bytearray] = codes
        self._count = codes.count(b"\n")
        self.credentials = credentials
        self.list_hash = hashlib.sha256(credentials.encode("ascii")).hexdigest()

    def __len__(self) -> int:
        return self._count

    def code(self, index: int) -> memoryview:
        """The index-th code (from 0), its 34 characters without the line feed."""
        if self._codes is None:
            raise ValueError("this credential set has been wiped")
        if not 0 <= index < self._count:
            raise IndexError(f"code {index}: the set holds {self._count}")
        return memoryview(self._codes).toreadonly()[35 * index:35 * index + 34]

    @property
    def wiped(self) -> bool:
        return self._codes is None

    def wipe(self) -> None:
        """Overwrites the codes with zeros and lets go of them; the public list stays."""
        codes = getattr(self, "_codes", None)
        if codes is not None:
            codes[:] = bytes(len(codes))
        self._codes = None

    def __enter__(self) -> "CredentialSet":
        return self

    def __exit__(self, *_: Any) -> None:
        self.wipe()

    def __del__(self) -> None:
        self.wipe()

    def __repr__(self) -> str:
        return f"CredentialSet({self._count} codes, list_hash={self.list_hash!r})"


def _take_codes(pointer: ctypes.c_void_p) -> Optional[bytearray]:
    """The codes of a result pointer, copied straight into a buffer of our own (never into a
    str or bytes, which cannot be wiped), then wiped and freed by the library."""
    if not pointer.value:
        return None
    try:
        length = _strlen(pointer.value)
        codes = bytearray(length)
        if length:
            ctypes.memmove((ctypes.c_char * length).from_buffer(codes), pointer.value, length)
        return codes
    finally:
        _lib.ectally_free(pointer)


def make_credentials(params: Text, base_hash: Text, voters: int) -> CredentialSet:
    """``voters`` (1 to 10000000) fresh credentials for the election of ``params`` whose keys
    are bound to ``base_hash`` (64 lower-case hex digits): their codes, to be handed to one voter
    each, and the sorted list of their public credentials. Nothing maps one to the other."""
    if isinstance(voters, bool) or not isinstance(voters, int):
        raise TypeError(f"voters: expected int, not {type(voters).__name__}")
    if not 0 <= voters < 2**64:
        raise ArgumentError(f"credentials_make: {voters} voters: a set holds 1 to 10000000",
                            Status.ARGUMENT)
    codes, credentials = ctypes.c_void_p(), ctypes.c_void_p()
    report = _library.ErrorReport()
    status = _lib.ectally_credentials_make(_text(params, "params"), _text(base_hash, "base_hash"),
                                           voters, ctypes.byref(codes), ctypes.byref(credentials),
                                           ctypes.byref(report))
    code_buffer = _take_codes(codes)
    list_text = None
    if credentials.value:
        try:
            list_text = ctypes.string_at(credentials.value)
        finally:
            _lib.ectally_free(credentials)
    if status != Status.OK:
        raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
    if code_buffer is None or list_text is None:
        raise InternalError("the library reported success without a result", Status.INTERNAL)
    return CredentialSet(code_buffer, list_text.decode("ascii"))
