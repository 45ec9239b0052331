"""The voter's challenge to the device: a ballot is cast, or audited and opened.

enc_audited makes a ballot with its proof and the audit text that opens it (the choice, then
each option's r); audit checks an audited ballot on any other device and returns the option it
marks. An audited ballot is never cast: the voter makes a fresh one.
"""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import Optional

from . import _library
from ._calls import Text, _failure, _int32, _lib, _text
from ._errors import InternalError, Status
from ._proofs import _take


@dataclass(frozen=True, repr=False)
class AuditableBallot:
    """A ballot, its proof and its audit text. The audit text is the ballot's opening: show it
    only when the voter audits, and never for a ballot that is cast."""
    ballot: str
    proof: str
    audit: str

    @property
    def line(self) -> str:
        """The ballot's line in a record's ballots file: the ballot, one space, its proof."""
        return f"{self.ballot} {self.proof}"

    def __repr__(self) -> str:
        return f"AuditableBallot(ballot={self.ballot[:12]!r}..., audit=<hidden>)"


def enc_audited(params: Text, joint_key: Text, choice: int, option_count: int, *,
                election_id: Optional[Text] = None) -> AuditableBallot:
    """A ballot exactly as enc_proved makes it, its proof, and the audit text that opens it;
    with an election_id the proof is version 2's, as enc_proved(..., election_id=...) makes."""
    results = [ctypes.c_void_p() for _ in range(3)]
    report = _library.ErrorReport()
    status = _lib.ectally_enc_audited(_text(params, "params"), _election_id(election_id),
                                      _text(joint_key, "joint_key"),
                                      _int32(choice, "choice"),
                                      _int32(option_count, "option_count"),
                                      *(ctypes.byref(r) for r in results), ctypes.byref(report))
    texts = [_take(r) for r in results]
    if status != Status.OK:
        raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
    if any(text is None for text in texts):
        raise InternalError("the library reported success without a result", Status.INTERNAL)
    ballot, proof, audit_text = (text.decode("ascii") for text in texts)  # type: ignore[union-attr]
    return AuditableBallot(ballot, proof, audit_text)


def _election_id(election_id: Optional[Text]) -> Optional[bytes]:
    return None if election_id is None else _text(election_id, "election_id")


def audit(params: Text, joint_key: Text, ballot_line: Text, audit_text: Text,
          option_count: int, *, election_id: Optional[Text] = None) -> int:
    """The option (0 for none) that an audited ballot marks, once its ballot proof holds and its
    audit text gives back every pair; raises ProofError when either fails and
    InvalidArtifactError for a text that no writer produces. With an election_id the ballot
    proof is version 2's."""
    choice = ctypes.c_int32(-1)
    report = _library.ErrorReport()
    status = _lib.ectally_audit_ballot(_text(params, "params"), _election_id(election_id),
                                       _text(joint_key, "joint_key"),
                                       _text(ballot_line, "ballot_line"),
                                       _text(audit_text, "audit"),
                                       _int32(option_count, "option_count"), ctypes.byref(choice),
                                       ctypes.byref(report))
    if status != Status.OK:
        raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
    return choice.value
