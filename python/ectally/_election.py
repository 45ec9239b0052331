"""A whole election on its record folder, step by step, as the command line runs it.

    election = ectally.Election("record")
    election.new(5, label="Board")
    for trustee in (1, 2, 3):
        election.keygen(trustee, f"/secure/trustee-{trustee}.secret")
    election.open()
    line, code = election.vote(3)        # in a kiosk or a test; voters use a booth
    election.add_ballot(line)            # the board's intake: returns the ballot code
    election.audit(audited)              # an audited ballot's line and its opening: the
                                         # choice it marks, published, never cast
    election.close()
    for trustee in (1, 2, 3):
        election.decrypt(trustee, f"/secure/trustee-{trustee}.secret")
    election.tally()                     # [0, 0, 1, 0, 0]

An election that any ``threshold`` of its ``trustees`` decrypt deals its key first:

    election.new(5, trustees=3, threshold=2)
    for step in ("commit", "reveal", "shares", "check_shares", "answer"):
        for trustee in (1, 2, 3):
            getattr(election, step)(trustee, f"/secure/trustee-{trustee}.secret")
    election.open()                      # the qualified trustees' joint key, once every
                                         # trustee's round is done (close_dealing=True: the
                                         # round is over, and the unfinished are left out)
    ...
    for trustee in (1, 3):               # any 2 of them
        election.decrypt(trustee, f"/secure/trustee-{trustee}.secret")
    election.tally()

Every step is the library's own (ectally_election.h, ectally_threshold.h): files written
whole or not at all, ballots appended under a lock, a step run twice or out of order refused with StepError, and
secrets only in their own files (mode 0600), never in the record.
"""

from __future__ import annotations

import ctypes
import os
from typing import Any, Callable, List, Optional, Sequence, Tuple, Union

from . import _library
from ._calls import _failure, _int32, _invoke, _lib, _path, _result, _text
from ._errors import Status

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Election:
    """The election whose record is the folder ``folder``.

    The steps, in their order, for an election that every trustee decrypts: new; keygen by
    each trustee; open; vote and add_ballot (or add_ballots) for each ballot; close; decrypt
    by each trustee; tally. A step whose library call reports what it did (open, shares,
    check_shares, answer, close, add_ballot's ballot code) returns that text; the others (new,
    keygen, commit, reveal, decrypt) return None. A step out of order raises StepError and
    changes nothing; a folder that cannot be read raises ReadError, an OSError such as
    FileNotFoundError. Secret files lie outside the record:

    >>> election = ectally.Election("board-record")
    >>> election.new(3, label="Board", trustees=2)
    >>> for trustee in (1, 2):
    ...     election.keygen(trustee, f"trustee-{trustee}.secret")
    >>> print(election.open())  # doctest: +ELLIPSIS
    the election is open: the joint key of ...
    >>> line, code = election.vote(2)
    >>> election.add_ballot(line) == code
    True
    >>> print(election.close())
    the ballot box is closed: the aggregate of 1 ballot
    >>> for trustee in (1, 2):
    ...     election.decrypt(trustee, f"trustee-{trustee}.secret")
    >>> election.tally()
    [0, 1, 0]

    For an election that any ``threshold`` of its trustees decrypt, new takes ``threshold``
    too, and each trustee deals its key in five rounds in place of keygen: commit, reveal,
    shares, check_shares and answer, every trustee finishing one round before any starts the
    next. open then keeps the qualified trustees, and any ``threshold`` of them decrypt:

    >>> election = ectally.Election("council-record")
    >>> election.new(2, trustees=3, threshold=2)
    >>> for step in (election.commit, election.reveal):
    ...     for trustee in (1, 2, 3):
    ...         step(trustee, f"council-{trustee}.secret")
    >>> for step in (election.shares, election.check_shares, election.answer):
    ...     for trustee in (1, 2, 3):
    ...         summary = step(trustee, f"council-{trustee}.secret")
    >>> print(election.open())  # doctest: +ELLIPSIS
    the election is open: the joint key of ...
    >>> for choice in (1, 2, 2):
    ...     line, code = election.vote(choice)
    ...     code = election.add_ballot(line)
    >>> print(election.close())
    the ballot box is closed: the aggregate of 3 ballots
    >>> for trustee in (1, 3):
    ...     election.decrypt(trustee, f"council-{trustee}.secret")
    >>> election.tally()
    [1, 2]
    """

    def __init__(self, folder: PathLike) -> None:
        self.folder = os.fspath(folder)
        self._folder = _path(folder, "folder")

    def __repr__(self) -> str:
        return f"Election({self.folder!r})"

    def _quiet(self, function: Callable[..., int], *arguments: Any) -> None:
        report = _library.ErrorReport()
        status = function(self._folder, *arguments, ctypes.byref(report))
        if status != Status.OK:
            raise _failure(status, report.message.decode("utf-8", "backslashreplace"))

    def _text(self, function: Callable[..., int], *arguments: Any) -> str:
        return _result(*_invoke(function, self._folder, *arguments))

    def new(self, options: int, label: str = "", *, trustees: Optional[int] = None,
            threshold: Optional[int] = None) -> None:
        """A new election of ``options`` options in the folder (made when missing). With
        ``trustees`` alone, one of that many trustees, every one of whom decrypts: open waits
        for all their keys, and a trustee's secret file lost means the election can never be
        counted. With ``threshold`` too, one any ``threshold`` of whose trustees decrypt,
        whose trustees deal their key with commit and the steps after it; it can be counted
        while ``threshold`` qualified trustees keep their secret files. Returns None: the
        library reports nothing more than success."""
        if trustees is None and threshold is not None:
            raise _failure(Status.ARGUMENT, "new: threshold goes with trustees")
        if trustees is None:
            self._quiet(_lib.ectally_election_new, _int32(options, "options"),
                        _text(label, "label"))
            return
        chosen = _library.ElectionOptions(
            size=ctypes.sizeof(_library.ElectionOptions), option_count=_int32(options, "options"),
            label=_text(label, "label"), trustee_count=_int32(trustees, "trustees"),
            threshold=0 if threshold is None else _int32(threshold, "threshold"))
        self._quiet(_lib.ectally_election_new_with, ctypes.byref(chosen))

    def commit(self, trustee: int, secret_file: PathLike) -> None:
        """Trustee ``trustee``'s proved key share and polynomial, kept in the new file
        ``secret_file`` (mode 0600, outside the record); only their hash is published.
        Returns None."""
        self._quiet(_lib.ectally_threshold_commit, _int32(trustee, "trustee"),
                    _path(secret_file, "secret_file"))

    def reveal(self, trustee: int, secret_file: PathLike) -> None:
        """Once every trustee has committed: what the commit's hash covers, published.
        Returns None."""
        self._quiet(_lib.ectally_threshold_reveal, _int32(trustee, "trustee"),
                    _path(secret_file, "secret_file"))

    def shares(self, trustee: int, secret_file: PathLike) -> str:
        """Once every trustee has revealed: a share sealed to each other trustee. Returns the
        step's summary."""
        return self._text(_lib.ectally_threshold_shares, _int32(trustee, "trustee"),
                          _path(secret_file, "secret_file"))

    def check_shares(self, trustee: int, secret_file: PathLike, *,
                     complain_missing: bool = False) -> str:
        """The shares sent to ``trustee`` checked, the good ones kept in its secret file, a
        complaint written against each dealer of another. Refused with StepError while a
        dealer has not sent its share, since a complaint of a missing share is answered by
        the share in clear; ``complain_missing=True``, once the share round is over,
        complains of each share not sent. Returns the step's summary."""
        return self._text(_lib.ectally_threshold_check_shares, _int32(trustee, "trustee"),
                          _path(secret_file, "secret_file"), 1 if complain_missing else 0)

    def answer(self, trustee: int, secret_file: PathLike) -> str:
        """The share of each trustee that complained of ``trustee``, published. Returns the
        step's summary."""
        return self._text(_lib.ectally_threshold_answer, _int32(trustee, "trustee"),
                          _path(secret_file, "secret_file"))

    def keygen(self, trustee: int, secret_file: PathLike) -> None:
        """Trustee ``trustee``'s proved key share; its secret line goes to the new file
        ``secret_file`` (mode 0600, outside the record). Returns None."""
        self._quiet(_lib.ectally_election_keygen, _int32(trustee, "trustee"),
                    _path(secret_file, "secret_file"))

    def open(self, *, close_dealing: bool = False) -> str:
        """The joint key of every trustee, each key proof checked: the box takes ballots.
        An election of any t of n trustees is refused with StepError, naming the trustees due
        and what each runs, until every trustee's round of the dealing is done;
        ``close_dealing=True`` says the round is over and leaves out, by name, the trustees
        who have not finished. Returns the step's summary, naming any trustee left out."""
        chosen = _library.OpenOptions(size=ctypes.sizeof(_library.OpenOptions),
                                      close_dealing=1 if close_dealing else 0)
        return self._text(_lib.ectally_election_open_with, ctypes.byref(chosen))

    def vote(self, choice: int) -> Tuple[str, str]:
        """A ballot line for ``choice`` (1 to the option count) and its ballot code. Nothing is
        written: hand the line to add_ballot. ``choice`` is an int (or has __index__); a bool,
        which would count as option 1 or 0, is refused with TypeError, as is a float or str."""
        if isinstance(choice, bool):
            raise TypeError("choice: expected an option number (int), not bool")
        line, code = ctypes.c_void_p(), ctypes.c_void_p()
        report = _library.ErrorReport()
        status = _lib.ectally_election_vote(self._folder, _int32(choice, "choice"),
                                            ctypes.byref(line), ctypes.byref(code),
                                            ctypes.byref(report))
        return self._vote_results(status, report, line, code)

    def vote_typed(self, typed: Union[bytearray, memoryview],
                   source: str = "standard input") -> Tuple[str, str]:
        """A ballot line and its ballot code for the choice as the voter typed it: ``typed``
        holds what was typed, one line of digits, read by the library's own reader (a choice
        that is not one is refused naming ``source``, never what was typed). ``typed`` is the
        caller's to wipe."""
        if not isinstance(typed, (bytearray, memoryview)) or (
                isinstance(typed, memoryview) and typed.readonly):
            raise TypeError("typed: expected a bytearray (or a writable view), which can be "
                            "wiped")
        line, code = ctypes.c_void_p(), ctypes.c_void_p()
        report = _library.ErrorReport()
        buffer = (ctypes.c_char * len(typed)).from_buffer(typed) if typed else None
        status = _lib.ectally_election_vote_typed(
            self._folder, _text(source, "source"),
            ctypes.cast(buffer, ctypes.c_void_p) if buffer is not None else None, len(typed),
            ctypes.byref(line), ctypes.byref(code), ctypes.byref(report))
        del buffer
        return self._vote_results(status, report, line, code)

    @staticmethod
    def _vote_results(status: int, report: Any, line: Any, code: Any) -> Tuple[str, str]:
        texts = []
        for pointer in (line, code):
            texts.append(ctypes.string_at(pointer.value).decode("ascii") if pointer.value else "")
            if pointer.value:
                _lib.ectally_free(pointer)
        if status != Status.OK:
            raise _failure(status, report.message.decode("utf-8", "backslashreplace"))
        return texts[0], texts[1]

    def add_text(self, text: Union[str, bytes]) -> List[Tuple[bool, str]]:
        """add_ballots for the ballot lines of ``text`` as a file holds them, each ended by a
        line feed (the last may lack it), read by the library."""
        status, report, message = _invoke(_lib.ectally_election_add, self._folder,
                                          _text(text, "lines"))
        if report is None:
            raise _failure(status, message)
        outcomes = []
        for entry in report.decode("ascii", "backslashreplace").splitlines():
            accepted = entry.startswith(("accepted ", "already "))
            words = entry.split(" ")
            outcomes.append((accepted, words[1] if accepted else entry.split(" ", 1)[1]))
        return outcomes

    def add_ballots(self, lines: Sequence[str]) -> List[Tuple[bool, str]]:
        """Each ballot line checked and the ones that hold appended at once: for each line,
        (True, its ballot code), also for a line that is in the box already byte for byte, or
        (False, why it was refused)."""
        return self.add_text("\n".join(lines) + "\n")

    def add_ballot(self, line: str) -> str:
        """The board's intake of one ballot line: its ballot code, or the refusal raised."""
        if "\n" in line.rstrip("\n"):
            raise _failure(Status.ARGUMENT, "add_ballot takes one ballot line")
        return _result(*_invoke(_lib.ectally_election_add, self._folder,
                                _text(line.rstrip("\n") + "\n", "line"))).split(" ")[1].strip()

    def audit(self, line: str) -> int:
        """The intake of an audited ballot: ``line`` is its ballot line, one space and its audit
        text (``AuditableBallot.line`` and ``.audit``). Once the proof holds and the audit text
        opens the ballot, the line is appended to the record's ``audited`` file, flushed to the
        disk, and the option it marks is returned (0 for none). Under the box's lock: a ballot
        the box holds is refused (InvalidArtifactError), and add_ballot refuses an audited one
        afterwards; an audit text that does not open the ballot raises ProofError."""
        choice = ctypes.c_int32(-1)
        self._quiet(_lib.ectally_election_audit, _text(line.rstrip("\n"), "line"),
                    ctypes.byref(choice))
        return choice.value

    def close(self) -> str:
        """Refuses further ballots and writes the aggregate. Returns the step's summary."""
        return self._text(_lib.ectally_election_close)

    def decrypt(self, trustee: int, secret_file: PathLike) -> None:
        """Trustee ``trustee``'s proved partial decryption, with the secret in ``secret_file``.
        Returns None."""
        self._quiet(_lib.ectally_election_decrypt, _int32(trustee, "trustee"),
                    _path(secret_file, "secret_file"))

    def tally(self) -> List[int]:
        """The counts of every option; the record is then complete."""
        return [int(count) for count in self._text(_lib.ectally_election_tally).split()]

    def find(self, code: str) -> str:
        """Where the ballot of ballot code ``code`` is in the box: "ballots line N"."""
        return self._text(_lib.ectally_election_find, _text(code, "code"))

    def status(self) -> str:
        """Which steps are done, what is missing and what to run next."""
        return self._text(_lib.ectally_election_status)
