"""The proofs of a verifiable election, and the verifier of its whole record.

keygen_proved, enc_proved and dec_proved give the artifact exactly as keygen, enc and dec
write it, and its proof; the verify calls return None when a proof holds and raise ProofError
when it does not. The keyword arguments election_id= (from election_id()) and, for the
trustees' proofs, trustee= (the trustee's index from 1) select version 2, whose proofs name the
election and the trustee; without them a call makes or checks version 1.
"""

from __future__ import annotations

import ctypes
import os
from typing import Any, Callable, Iterable, Optional, Tuple, Union

from . import _library
from ._calls import (KeyShare, Text, _failure, _int32, _lib, _path, _SecretText, _take_key_share,
                     _text)
from ._errors import InternalError, ProofError, ReadError, Status, read_error


def _take(pointer: ctypes.c_void_p) -> Optional[bytes]:
    """The text of a result pointer, copied, then wiped and freed by the library."""
    if not pointer.value:
        return None
    try:
        return ctypes.string_at(pointer.value)
    finally:
        _lib.ectally_free(pointer)


def _two_results(function: Callable[..., int], *arguments: Any) -> Tuple[str, str]:
    first, second = ctypes.c_void_p(), ctypes.c_void_p()
    report = _library.ErrorReport()
    status = function(*arguments, ctypes.byref(first), ctypes.byref(second), ctypes.byref(report))
    first_text, second_text = _take(first), _take(second)
    if status != Status.OK:
        raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
    if first_text is None or second_text is None:
        raise InternalError("the library reported success without a result", Status.INTERNAL)
    return first_text.decode("ascii"), second_text.decode("ascii")


def _checked(function: Callable[..., int], *arguments: Any) -> None:
    report = _library.ErrorReport()
    status = function(*arguments, ctypes.byref(report))
    if status != Status.OK:
        raise _failure(status, report.message.decode("utf-8", "backslashreplace"))


def _lines(value: Union[Text, Iterable[Text]], name: str) -> Optional[bytes]:
    """One text of lines from a text or an iterable of lines."""
    if value is None or isinstance(value, (str, bytes, bytearray, memoryview)):
        return _text(value, name)
    return b"\n".join(_text(line, f"{name}: item {number}")  # type: ignore[misc]
                      for number, line in enumerate(value, 1))


def _version_2(function: str, election_id: Optional[Text], trustee: Optional[int]) -> bool:
    """Whether a trustee's call is version 2: election_id and trustee come together."""
    if (election_id is None) != (trustee is None):
        raise TypeError(f"{function}: election_id and trustee are given together or not at all")
    return election_id is not None


def election_id() -> str:
    """A fresh election id: 32 bytes from the operating system, as 64 lower-case hex digits."""
    result = ctypes.c_void_p()
    report = _library.ErrorReport()
    status = _lib.ectally_election_id(ctypes.byref(result), ctypes.byref(report))
    text = _take(result)
    if status != Status.OK or text is None:
        raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
    return text.decode("ascii")


def keygen_proved(params: Text, *, election_id: Optional[Text] = None,
                  trustee: Optional[int] = None) -> Tuple[KeyShare, str]:
    """A trustee's key share and the proof that its public line is well made: that the
    trustee knows x1 of A1 = x1*g, and that A2 and A3 have one discrete log. The share's
    secret line goes straight into its wipeable buffer, as keygen's does."""
    first, second = ctypes.c_void_p(), ctypes.c_void_p()
    report = _library.ErrorReport()
    if _version_2("keygen_proved", election_id, trustee):
        status = _lib.ectally_keygen_proved_v2(
            _text(params, "params"), _text(election_id, "election_id"),
            _int32(trustee, "trustee"), ctypes.byref(first), ctypes.byref(second),
            ctypes.byref(report))
    else:
        status = _lib.ectally_keygen_proved(_text(params, "params"), ctypes.byref(first),
                                            ctypes.byref(second), ctypes.byref(report))
    share, proof = _take_key_share(first), _take(second)
    if status != Status.OK or share is None or proof is None:
        if share is not None:
            share.wipe()
        if status != Status.OK:
            raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
        raise InternalError("the library reported success without a result", Status.INTERNAL)
    return share, proof.decode("ascii")


def verify_key(params: Text, public_line: Union[Text, KeyShare], proof: Text, *,
               election_id: Optional[Text] = None, trustee: Optional[int] = None) -> None:
    """Raises ProofError unless `proof` is a key proof of the trustee's public line."""
    if isinstance(public_line, KeyShare):
        public_line = public_line.public
    if _version_2("verify_key", election_id, trustee):
        _checked(_lib.ectally_verify_key_v2, _text(params, "params"),
                 _text(election_id, "election_id"), _int32(trustee, "trustee"),
                 _text(public_line, "public_line"), _text(proof, "proof"))
        return
    _checked(_lib.ectally_verify_key, _text(params, "params"), _text(public_line, "public_line"),
             _text(proof, "proof"))


def combpk_checked(params: Text, public_lines: Union[Text, Iterable[Text]],
                   key_proofs: Union[Text, Iterable[Text]], *,
                   election_id: Optional[Text] = None) -> str:
    """The joint key of the trustees' public lines, refusing (ProofError, naming it) a line
    whose key proof fails. Lines and proofs are in the same order; with election_id, the K-th
    line is trustee K's."""
    result = ctypes.c_void_p()
    report = _library.ErrorReport()
    lines, proofs = _lines(public_lines, "public_lines"), _lines(key_proofs, "key_proofs")
    if election_id is not None:
        status = _lib.ectally_combpk_checked_v2(_text(params, "params"),
                                                _text(election_id, "election_id"), lines, proofs,
                                                ctypes.byref(result), ctypes.byref(report))
    else:
        status = _lib.ectally_combpk_checked(_text(params, "params"), lines, proofs,
                                             ctypes.byref(result), ctypes.byref(report))
    text = _take(result)
    if status != Status.OK:
        raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
    return text.decode("ascii") if text is not None else ""


def enc_proved(params: Text, joint_key: Text, choice: int, option_count: int, *,
               election_id: Optional[Text] = None) -> Tuple[str, str]:
    """A ballot, exactly as enc writes it, and its proof that every option and their sum
    encrypt 0 or 1."""
    if election_id is not None:
        return _two_results(_lib.ectally_enc_proved_v2, _text(params, "params"),
                            _text(election_id, "election_id"), _text(joint_key, "joint_key"),
                            _int32(choice, "choice"), _int32(option_count, "option_count"))
    return _two_results(_lib.ectally_enc_proved, _text(params, "params"),
                        _text(joint_key, "joint_key"), _int32(choice, "choice"),
                        _int32(option_count, "option_count"))


def verify_ballot(params: Text, joint_key: Text, ballot: Text, proof: Text,
                  option_count: int, *, election_id: Optional[Text] = None) -> None:
    """Raises ProofError unless `proof` is a ballot proof of `ballot` in this election."""
    if election_id is not None:
        _checked(_lib.ectally_verify_ballot_v2, _text(params, "params"),
                 _text(election_id, "election_id"), _text(joint_key, "joint_key"),
                 _text(ballot, "ballot"), _text(proof, "proof"),
                 _int32(option_count, "option_count"))
        return
    _checked(_lib.ectally_verify_ballot, _text(params, "params"), _text(joint_key, "joint_key"),
             _text(ballot, "ballot"), _text(proof, "proof"), _int32(option_count, "option_count"))


def dec_proved(params: Text, joint_key: Text, secret: Union[Text, KeyShare], aggregate: Text,
               option_count: int, *, election_id: Optional[Text] = None,
               trustee: Optional[int] = None) -> Tuple[str, str]:
    """A trustee's partial decryption, exactly as dec writes it, and the proof that it uses the
    secret of the trustee's A1."""
    version_2 = _version_2("dec_proved", election_id, trustee)
    with _SecretText(secret, "secret") as secret_text:
        if version_2:
            return _two_results(_lib.ectally_dec_proved_v2, _text(params, "params"),
                                _text(election_id, "election_id"), _text(joint_key, "joint_key"),
                                _int32(trustee, "trustee"), secret_text,
                                _text(aggregate, "aggregate"),
                                _int32(option_count, "option_count"))
        return _two_results(_lib.ectally_dec_proved, _text(params, "params"),
                            _text(joint_key, "joint_key"), secret_text,
                            _text(aggregate, "aggregate"), _int32(option_count, "option_count"))


def verify_partial(params: Text, joint_key: Text, public_line: Union[Text, KeyShare],
                   aggregate: Text, partial: Text, proof: Text, option_count: int, *,
                   election_id: Optional[Text] = None, trustee: Optional[int] = None) -> None:
    """Raises ProofError unless `proof` shows that `partial` decrypts `aggregate` with the
    secret of the trustee of `public_line`."""
    if isinstance(public_line, KeyShare):
        public_line = public_line.public
    if _version_2("verify_partial", election_id, trustee):
        _checked(_lib.ectally_verify_partial_v2, _text(params, "params"),
                 _text(election_id, "election_id"), _text(joint_key, "joint_key"),
                 _int32(trustee, "trustee"), _text(public_line, "public_line"),
                 _text(aggregate, "aggregate"), _text(partial, "partial"), _text(proof, "proof"),
                 _int32(option_count, "option_count"))
        return
    _checked(_lib.ectally_verify_partial, _text(params, "params"), _text(joint_key, "joint_key"),
             _text(public_line, "public_line"), _text(aggregate, "aggregate"),
             _text(partial, "partial"), _text(proof, "proof"),
             _int32(option_count, "option_count"))


def ballot_code(ballot: Text, proof: Text) -> str:
    """The code a voter keeps to find the ballot in the published record: the SHA-256 of the
    ballot, one space and its proof, in hex."""
    result = ctypes.c_void_p()
    report = _library.ErrorReport()
    status = _lib.ectally_ballot_code(_text(ballot, "ballot"), _text(proof, "proof"),
                                      ctypes.byref(result), ctypes.byref(report))
    text = _take(result)
    if status != Status.OK or text is None:
        raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
    return text.decode("ascii")


def _folder_error(folder: Union[str, os.PathLike], message: str) -> ReadError:
    """The ReadError (a FileNotFoundError, PermissionError, ...) of a record folder that cannot
    be opened, from the library's "cannot read 'FOLDER': REASON"."""
    return read_error(message, os.fspath(folder))


def verify(folder: Union[str, os.PathLike], threads: int = 0) -> str:
    """Checks a whole election record (its layout is in the README) on `threads` threads (0:
    one per processor) and returns the verifier's report, one line per check. Raises
    ProofError, carrying the report, when any check fails; a ReadError, which is an OSError
    such as FileNotFoundError or PermissionError, when the folder cannot be opened; OutOfMemoryError
    when memory runs out, which says nothing about the record."""
    result = ctypes.c_void_p()
    report = _library.ErrorReport()
    status = _lib.ectally_verify_record(_path(folder, "folder"), _int32(threads, "threads"),
                                        ctypes.byref(result), ctypes.byref(report))
    return _record_report(folder, status, result, report)


def _record_report(folder: Union[str, os.PathLike], status: int, result: ctypes.c_void_p,
                   report: _library.ErrorReport) -> str:
    """The verifier's report of a record verifying call, or its failure raised."""
    text = _take(result)
    lines = text.decode("utf-8", "backslashreplace") if text is not None else ""
    if status == Status.PROOF:
        raise ProofError(report.message.decode("utf-8", "backslashreplace") or lines,
                         Status.PROOF, report=lines)
    if status == Status.READ:
        raise _folder_error(folder, report.message.decode("utf-8", "backslashreplace"))
    if status != Status.OK:
        raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
    return lines
