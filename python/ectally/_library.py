"""Finding and loading libectally, and the prototypes of its safe calls.

The library is looked for, in order: the file named by ECTALLY_LIBRARY (for development and
tests; when set, nothing else is tried), the copy installed inside this package, then the
system's libectally.so.0 (the dynamic loader's search path, then ctypes.util.find_library).
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import pathlib
from typing import Iterator, List

LIBRARY_VARIABLE = "ECTALLY_LIBRARY"
# The shared library's major version: the package speaks its interface and no other.
SONAME = "libectally.so.0"
ERROR_MESSAGE_SIZE = 256


class ErrorReport(ctypes.Structure):
    """struct ectally_error: a status and a NUL-terminated message."""

    _fields_ = [("status", ctypes.c_int), ("message", ctypes.c_char * ERROR_MESSAGE_SIZE)]


# ptrdiff_t (*read)(void* context, char* buffer, size_t size). CFUNCTYPE takes the
# interpreter lock again while Python code runs inside the callback.
READ_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_ssize_t, ctypes.c_void_p, ctypes.c_void_p,
                                 ctypes.c_size_t)


class Reader(ctypes.Structure):
    """struct ectally_reader: a read callback and its context."""

    _fields_ = [("read", READ_CALLBACK), ("context", ctypes.c_void_p)]


class ElectionOptions(ctypes.Structure):
    """struct ectally_election_options: its size, then the new election's choices."""

    _fields_ = [("size", ctypes.c_size_t), ("option_count", ctypes.c_int32),
                ("label", ctypes.c_char_p), ("trustee_count", ctypes.c_int32),
                ("threshold", ctypes.c_int32)]


class OpenOptions(ctypes.Structure):
    """struct ectally_open_options: its size, then whether the dealing's round is over."""

    _fields_ = [("size", ctypes.c_size_t), ("close_dealing", ctypes.c_int32)]


# int32_t (*share)(void* context, const char* election, uint64_t ballots_size,
#                  ectally_ballot_parts* parts): the host shares out a record's ballots.
SHARE_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_char_p,
                                  ctypes.c_uint64, ctypes.c_void_p)


class BallotSharer(ctypes.Structure):
    """struct ectally_ballot_sharer: its size, the share callback and its context."""

    _fields_ = [("size", ctypes.c_size_t), ("share", SHARE_CALLBACK),
                ("context", ctypes.c_void_p)]


_text = ctypes.c_char_p
_int32 = ctypes.c_int32
_status = ctypes.c_int
_result = ctypes.POINTER(ctypes.c_void_p)
_error = ctypes.POINTER(ErrorReport)
_reader = ctypes.POINTER(Reader)

_PROTOTYPES = {
    "ectally_version": (ctypes.c_char_p, []),
    "ectally_status_text": (ctypes.c_char_p, [_status]),
    "ectally_free": (None, [ctypes.c_void_p]),
    "ectally_param": (_status, [_int32, _result, _error]),
    "ectally_keygen": (_status, [_text, _result, _error]),
    "ectally_keygen_split": (_status, [_text, _result, _result, _error]),
    "ectally_combpk": (_status, [_text, _text, _result, _error]),
    "ectally_enc": (_status, [_text, _text, _int32, _int32, _result, _error]),
    "ectally_addec": (_status, [_text, _int32, _result, _error]),
    "ectally_addec_stream": (_status, [_reader, _int32, _result, _error]),
    "ectally_dec": (_status, [_text, _text, _result, _error]),
    "ectally_tally": (_status, [_text, _text, _text, _int32, _result, _error]),
    "ectally_tally_stream": (_status, [_text, _text, _reader, _int32, _result, _error]),
    "ectally_check": (_status, [_status, _text, _int32, _error]),
    "ectally_tally_bounded": (_status, [_text, _text, _text, _int32, ctypes.c_uint64, _result,
                                        _error]),
    "ectally_tally_bounded_stream": (_status, [_text, _text, _reader, _int32, ctypes.c_uint64,
                                               _result, _error]),
    "ectally_keygen_proved": (_status, [_text, _result, _result, _error]),
    "ectally_verify_key": (_status, [_text, _text, _text, _error]),
    "ectally_combpk_checked": (_status, [_text, _text, _text, _result, _error]),
    "ectally_enc_proved": (_status, [_text, _text, _int32, _int32, _result, _result, _error]),
    "ectally_verify_ballot": (_status, [_text, _text, _text, _text, _int32, _error]),
    "ectally_dec_proved": (_status, [_text, _text, _text, _text, _int32, _result, _result,
                                     _error]),
    "ectally_verify_partial": (_status, [_text, _text, _text, _text, _text, _text, _int32,
                                         _error]),
    "ectally_election_id": (_status, [_result, _error]),
    "ectally_keygen_proved_v2": (_status, [_text, _text, _int32, _result, _result, _error]),
    "ectally_verify_key_v2": (_status, [_text, _text, _int32, _text, _text, _error]),
    "ectally_combpk_checked_v2": (_status, [_text, _text, _text, _text, _result, _error]),
    "ectally_enc_proved_v2": (_status, [_text, _text, _text, _int32, _int32, _result, _result,
                                        _error]),
    "ectally_verify_ballot_v2": (_status, [_text, _text, _text, _text, _text, _int32, _error]),
    "ectally_dec_proved_v2": (_status, [_text, _text, _text, _int32, _text, _text, _int32,
                                        _result, _result, _error]),
    "ectally_verify_partial_v2": (_status, [_text, _text, _text, _int32, _text, _text, _text,
                                            _text, _int32, _error]),
    "ectally_ballot_code": (_status, [_text, _text, _result, _error]),
    "ectally_verify_record": (_status, [_text, _int32, _result, _error]),
    "ectally_election_new": (_status, [_text, _int32, _text, _error]),
    "ectally_election_keygen": (_status, [_text, _int32, _text, _error]),
    "ectally_election_open": (_status, [_text, _result, _error]),
    "ectally_election_new_with": (_status, [_text, ctypes.POINTER(ElectionOptions), _error]),
    "ectally_election_open_with": (_status, [_text, ctypes.POINTER(OpenOptions), _result,
                                             _error]),
    "ectally_election_vote": (_status, [_text, _int32, _result, _result, _error]),
    "ectally_election_add": (_status, [_text, _text, _result, _error]),
    "ectally_ballot_starts": (_status, [_text, _int32, ctypes.c_uint64,
                                        ctypes.POINTER(ctypes.c_uint64), _result, _error]),
    "ectally_verify_record_shared": (_status, [_text, ctypes.POINTER(BallotSharer), _result,
                                               _error]),
    "ectally_verify_ballot_range": (_status, [_text, _text, ctypes.c_uint64, ctypes.c_uint64,
                                              ctypes.c_uint64, _int32, _result, _error]),
    "ectally_ballot_parts_add": (_status, [ctypes.c_void_p, _text, _error]),
    "ectally_ballot_line_tokens": (_status, [_int32, _int32, ctypes.POINTER(ctypes.c_uint64),
                                             ctypes.POINTER(ctypes.c_uint64), _error]),
    "ectally_election_vote_typed": (_status, [_text, _text, ctypes.c_void_p, ctypes.c_size_t,
                                              _result, _result, _error]),
    "ectally_election_audit": (_status, [_text, _text, ctypes.POINTER(ctypes.c_int32),
                                         _error]),
    "ectally_election_close": (_status, [_text, _result, _error]),
    "ectally_election_decrypt": (_status, [_text, _int32, _text, _error]),
    "ectally_election_tally": (_status, [_text, _result, _error]),
    "ectally_election_find": (_status, [_text, _text, _result, _error]),
    "ectally_election_status": (_status, [_text, _result, _error]),
    "ectally_threshold_new": (_status, [_text, _int32, _int32, _int32, _text, _error]),
    "ectally_threshold_commit": (_status, [_text, _int32, _text, _error]),
    "ectally_threshold_reveal": (_status, [_text, _int32, _text, _error]),
    "ectally_threshold_shares": (_status, [_text, _int32, _text, _result, _error]),
    "ectally_threshold_check_shares": (_status, [_text, _int32, _text, _int32, _result,
                                                _error]),
    "ectally_threshold_answer": (_status, [_text, _int32, _text, _result, _error]),
    "ectally_enc_audited": (_status, [_text, _text, _text, _int32, _int32, _result, _result,
                                      _result, _error]),
    "ectally_audit_ballot": (_status, [_text, _text, _text, _text, _text, _int32,
                                       ctypes.POINTER(ctypes.c_int32), _error]),
    "ectally_manifest_check": (_status, [_text, ctypes.c_size_t, _result, _error]),
    "ectally_base_hash": (_status, [_text, _text, ctypes.c_size_t, _text, _result, _error]),
    "ectally_credentials_write": (_status, [_text, _text, ctypes.c_size_t, _text, _result,
                                           _error]),
    "ectally_credentials_make": (_status, [_text, _text, ctypes.c_size_t, _result, _result,
                                          _error]),
}


def _places() -> Iterator[str]:
    override = os.environ.get(LIBRARY_VARIABLE)
    if override:
        yield override
        return
    bundled = pathlib.Path(__file__).with_name(SONAME)
    if bundled.is_file():
        yield str(bundled)
    yield SONAME
    # Last, as it may run ldconfig or a compiler: only when the loader found nothing.
    found = ctypes.util.find_library("ectally")
    if found and found != SONAME:
        yield found


def candidates() -> List[str]:
    """The places tried for the library, in order."""
    return list(_places())


def load() -> "tuple[ctypes.CDLL, str]":
    """The library with every safe call declared, and where it was found.

    ctypes.CDLL (not PyDLL) lets go of the interpreter lock for the length of each call, so
    calls made on different threads run at the same time.
    """
    failures = []
    for place in _places():
        try:
            library = ctypes.CDLL(place)
        except OSError as exc:
            failures.append(f"{place}: {exc}")
            continue
        missing = [name for name in _PROTOTYPES if not hasattr(library, name)]
        if missing:
            failures.append(f"{place}: lacks {', '.join(missing)} (a library without the safe calls)")
            continue
        for name, (restype, argtypes) in _PROTOTYPES.items():
            function = getattr(library, name)
            function.restype = restype
            function.argtypes = argtypes
        return library, place
    raise OSError("ectally: no usable libectally found; tried " + "; ".join(failures) +
                  f". Install libectally, or name the file with {LIBRARY_VARIABLE}.")
