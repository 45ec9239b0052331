#!/usr/bin/env python3
"""The ballot box's refusals, over HTTP as the booth posts: a ballot twice, a ballot whose proof
fails, an audited ballot cast, a cast ballot audited; and nothing but the election's public
files is served from its folder.

    ballot_box_test.py URL FOLDER   (a version-2 election, open, served at URL)
"""

import sys
import urllib.error
import urllib.request
from pathlib import Path

import ectally


def post(url: str, line: str):
    request = urllib.request.Request(url, data=(line + "\n").encode(), method="POST")
    try:
        with urllib.request.urlopen(request) as response:
            return response.status, response.read().decode().strip()
    except urllib.error.HTTPError as refusal:
        return refusal.code, refusal.read().decode().strip()


def get(url: str) -> int:
    try:
        with urllib.request.urlopen(url) as response:
            return response.status
    except urllib.error.HTTPError as refusal:
        return refusal.code


def main() -> None:
    url, folder = sys.argv[1].rstrip("/"), Path(sys.argv[2])
    params, key, eid = ((folder / n).read_text().strip()
                        for n in ("params", "joint-key", "election-id"))
    options = int((folder / "option-count").read_text())
    ballot, proof = ectally.enc_proved(params, key, 1, options, election_id=eid)
    other, other_proof = ectally.enc_proved(params, key, 1, options, election_id=eid)
    audited = ectally.enc_audited(params, key, 2, options, election_id=eid)
    cast = ectally.enc_audited(params, key, 3, options, election_id=eid)
    cases = [
        ("a valid ballot", "ballots", f"{ballot} {proof}", 200, ectally.ballot_code(ballot, proof)),
        # A voter whose answer was lost sends the same line again: it is in the box already,
        # and the answer is its code again.
        ("the same ballot line again", "ballots", f"{ballot} {proof}", 200,
         ectally.ballot_code(ballot, proof)),
        ("a proof of another ballot", "ballots", f"{other} {proof}", 400, "fails"),
        ("an audited ballot", "audited", f"{audited.line} {audited.audit}", 200, "2"),
        ("an audited ballot cast", "ballots", audited.line, 400, "audited line 1"),
        ("a ballot cast", "ballots", cast.line, 200, ""),
        ("a cast ballot audited", "audited", f"{cast.line} {cast.audit}", 400,
         "the same ballot as ballots line 2: the ballot was cast, and a cast ballot is never "
         "audited"),
    ]
    failed = 0
    for name, box, line, status, says in cases:
        got_status, got = post(f"{url}/box/{box}", line)
        if got_status != status or says not in got:
            failed += 1
            print(f"FAIL {name}: {got_status} {got!r}, expected {status} with {says!r}")
    for path, status in [("election/params", 200), ("election/election-id", 200),
                         ("election/secrets/trustee-1", 404), ("election/ballots", 404),
                         ("election/../election.py", 404)]:
        if get(f"{url}/{path}") != status:
            failed += 1
            print(f"FAIL GET {path}: expected {status}")
    lines = (folder / "ballots").read_text().splitlines()
    if lines != [f"{ballot} {proof}", cast.line]:
        failed += 1
        print(f"FAIL the ballots file holds {len(lines)} lines, expected the two cast ballots")
    total = len(cases) + 6
    print(f"ballot box: {total - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
