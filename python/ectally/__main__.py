"""python3 -m ectally: the command line's election words, run through the package's Election.

    python3 -m ectally election new FOLDER --options N [--label TEXT] [--trustees N [--threshold T]]
    python3 -m ectally trustee commit|reveal|shares|check-shares|answer FOLDER K --secret FILE
        (check-shares also takes --complain-missing once the share round is over)
    python3 -m ectally trustee keygen FOLDER K --secret FILE
    python3 -m ectally election open FOLDER [--close-dealing]
    python3 -m ectally vote FOLDER [--out FILE]        (the choice from standard input)
    python3 -m ectally ballot-box add FOLDER [FILE...|-]
    python3 -m ectally ballot-box find FOLDER CODE
    python3 -m ectally election close FOLDER
    python3 -m ectally trustee decrypt FOLDER K --secret FILE
    python3 -m ectally election tally FOLDER
    python3 -m ectally election status FOLDER
    python3 -m ectally verify FOLDER

Exit statuses as the command line's: 0 done, 1 wrong command line, 2 refused (one line on
standard error says why), 4 a record that does not verify.
"""

from __future__ import annotations

import argparse
import getpass
import os
import sys
import typing
from typing import List, Optional

from ._election import Election
from ._errors import Error, ProofError
from ._proofs import verify

# More than the longest choice with its line end, so that a longer text is seen to be one.
_MOST_TYPED = 33


class _Parser(argparse.ArgumentParser):
    """A wrong command line exits with 1, as the command line's does."""

    def error(self, message: str) -> "typing.NoReturn":  # type: ignore[override]
        self.print_usage(sys.stderr)
        self.exit(1, f"ectally: {message}\n")


def _parser() -> argparse.ArgumentParser:
    parser = _Parser(prog="python3 -m ectally", description="An election on its record folder.")
    words = parser.add_subparsers(dest="word", required=True)

    election = words.add_parser("election", help="the operator's steps").add_subparsers(
        dest="step", required=True)
    new = election.add_parser("new", help="a new election")
    new.add_argument("folder")
    new.add_argument("--options", type=int, required=True)
    new.add_argument("--label", default="")
    new.add_argument("--trustees", type=int)
    new.add_argument("--threshold", type=int)
    for step in ("open", "close", "tally", "status"):
        parser_of_step = election.add_parser(step)
        parser_of_step.add_argument("folder")
        if step == "open":
            parser_of_step.add_argument("--close-dealing", action="store_true")

    trustee = words.add_parser("trustee", help="a trustee's steps").add_subparsers(
        dest="step", required=True)
    for step in ("keygen", "decrypt", "commit", "reveal", "shares", "check-shares", "answer"):
        parser_of_step = trustee.add_parser(step)
        parser_of_step.add_argument("folder")
        parser_of_step.add_argument("trustee", type=int)
        parser_of_step.add_argument("--secret", required=True)
        if step == "check-shares":
            parser_of_step.add_argument("--complain-missing", action="store_true")

    vote = words.add_parser("vote", help="one ballot, the choice from standard input")
    vote.add_argument("folder")
    vote.add_argument("--out")

    box = words.add_parser("ballot-box", help="the ballot box").add_subparsers(
        dest="step", required=True)
    add = box.add_parser("add")
    add.add_argument("folder")
    add.add_argument("files", nargs="*")
    find = box.add_parser("find")
    find.add_argument("folder")
    find.add_argument("code")

    words.add_parser("verify", help="checks a whole record").add_argument("folder")
    return parser


def _read_choice() -> typing.Tuple[bytearray, int]:
    """What the voter typed, as bytes the caller wipes: the library reads the choice in it."""
    if sys.stdin.isatty():
        typed = bytearray(getpass.getpass("your choice (its number; not shown): "), "ascii",
                          "replace")
        return typed, len(typed)
    # As the command line: a choice is one short line, so a few bytes more than the longest
    # say all there is to say about the rest.
    typed = bytearray(_MOST_TYPED)
    stdin = typing.cast(typing.Any, sys.stdin.buffer)
    size = stdin.readinto(typed) or 0
    while 0 < size < len(typed):
        more = stdin.readinto(memoryview(typed)[size:]) or 0
        if more == 0:
            break
        size += more
    return typed, size


def _wipe(buffer: bytearray) -> None:
    buffer[:] = bytes(len(buffer))


def _add(election: Election, files: List[str]) -> int:
    status = 0
    for name in files or ["-"]:
        shown = "standard input" if name == "-" else name
        if name == "-":
            text = sys.stdin.buffer.read()
        else:
            with open(name, "rb") as source:
                text = source.read()
        if not text:
            print(f"ectally: {shown}: an empty file, with no ballot in it", file=sys.stderr)
            status = 2
            continue
        for number, (accepted, what) in enumerate(election.add_text(text), 1):
            if accepted:
                print(what)
            else:
                print(f"ectally: {shown} line {number}: {what}", file=sys.stderr)
                status = 2
    return status


def _run(arguments: argparse.Namespace) -> int:
    if arguments.word == "verify":
        try:
            print(verify(arguments.folder), end="")
        except ProofError as failure:
            print(failure.report, end="")
            return 4
        return 0
    election = Election(arguments.folder)
    word, step = arguments.word, getattr(arguments, "step", None)
    if word == "election" and step == "new" and arguments.trustees is None and (
            arguments.threshold is not None):
        print("ectally: election new: --threshold T goes with --trustees N", file=sys.stderr)
        return 1
    if word == "election" and step == "new" and arguments.threshold is None and (
            arguments.trustees is not None):
        election.new(arguments.options, arguments.label, trustees=arguments.trustees)
        print(f"election made in {arguments.folder}: {arguments.options} options, every one "
              f"of {arguments.trustees} trustees decrypts")
    elif word == "election" and step == "new" and arguments.trustees is not None:
        election.new(arguments.options, arguments.label, trustees=arguments.trustees,
                     threshold=arguments.threshold)
        print(f"election made in {arguments.folder}: {arguments.options} options, any "
              f"{arguments.threshold} of {arguments.trustees} trustees decrypt")
    elif word == "election" and step == "new":
        election.new(arguments.options, arguments.label)
        print(f"election made in {arguments.folder}: {arguments.options} options")
    elif word == "election" and step == "tally":
        print(" ".join(str(count) for count in election.tally()))
    elif word == "election" and step == "status":
        print(election.status(), end="")
    elif word == "election" and step == "open":
        print(election.open(close_dealing=arguments.close_dealing))
    elif word == "election":
        print(election.close())
    elif word == "trustee" and step == "keygen":
        election.keygen(arguments.trustee, arguments.secret)
        print(f"trustee {arguments.trustee}: key share made; the secret line is in "
              f"{arguments.secret}, keep it safe")
    elif word == "trustee" and step == "commit":
        election.commit(arguments.trustee, arguments.secret)
        print(f"trustee {arguments.trustee}: key share and polynomial made and kept in "
              f"{arguments.secret}, their hash committed; keep the file safe")
    elif word == "trustee" and step == "reveal":
        election.reveal(arguments.trustee, arguments.secret)
        print(f"trustee {arguments.trustee}: public line, key proof and commitments revealed")
    elif word == "trustee" and step == "check-shares":
        print(election.check_shares(arguments.trustee, arguments.secret,
                                    complain_missing=arguments.complain_missing))
    elif word == "trustee" and step in ("shares", "answer"):
        run = {"shares": election.shares, "answer": election.answer}[step]
        print(run(arguments.trustee, arguments.secret))
    elif word == "trustee":
        election.decrypt(arguments.trustee, arguments.secret)
        print(f"trustee {arguments.trustee}: partial decryption made")
    elif word == "vote":
        typed, size = _read_choice()
        try:
            line, code = election.vote_typed(memoryview(typed)[:size])
        finally:
            _wipe(typed)
        if arguments.out:
            descriptor = os.open(arguments.out, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            with os.fdopen(descriptor, "w", encoding="ascii") as out:
                out.write(line + "\n")
        else:
            print(line)
        print(f"ballot code: {code}", file=sys.stderr)
    elif word == "ballot-box" and step == "add":
        return _add(election, arguments.files)
    else:
        print(election.find(arguments.code))
    return 0


def main(argv: Optional[List[str]] = None) -> int:
    arguments = _parser().parse_args(argv)
    try:
        return _run(arguments)
    except (Error, OSError) as failure:
        print(f"ectally: {failure}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
