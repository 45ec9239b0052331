#!/usr/bin/env python3
"""A ballot box to try the booth with, on the loopback address only.

    python3 scripts/ballot_box.py FOLDER --booth build/booth [--port P]

Serves the booth's files at /, the election's public files of FOLDER (params, option-count,
joint-key and, when there, election-id) at /election/, and takes ballots: POST /box/ballots
appends one ballot line to FOLDER/ballots, POST /box/audited one audited ballot to
FOLDER/audited: cast ballots through the same checks as `ectally ballot-box add` (the
library's ballot box: the ballot proof, no ballot twice, no audited ballot cast), audited ones
after the audit's check and only when never cast. FOLDER is an open election. Needs the
ectally Python package (PYTHONPATH=python and ECTALLY_LIBRARY=build/libectally.so.0 in a
build tree). Port 0 picks a free port; the first
line on standard output names the address.
"""

import argparse
import fcntl
import functools
import http.server
import os
import sys
from pathlib import Path

import ectally

PUBLIC_FILES = ("params", "option-count", "joint-key", "election-id")
# A ballot line of the largest election the record takes is far below this.
MOST_BODY_BYTES = 64 * 1024 * 1024


class BallotBox:
    """Cast ballots go through the library's ballot box, as `ectally ballot-box add` takes them;
    audited ones are checked here and appended under the same lock, on the `ballots` file."""

    def __init__(self, folder: Path):
        self.folder = folder
        self.election = ectally.Election(folder)
        self.params = self._text("params")
        self.joint_key = self._text("joint-key")
        self.option_count = int(self._text("option-count"))
        # A version-2 record's ballot proofs name its election id; version 1's name none.
        self.election_id = (self._text("election-id")
                            if (self.folder / "election-id").exists() else None)
        self.proof_tokens = (11 if self.election_id else 4) * (self.option_count + 1)

    def _text(self, name: str) -> str:
        return (self.folder / name).read_text().rstrip("\n")

    def _ballot_part(self, line: str) -> str:
        return " ".join(line.split(" ")[:4 * self.option_count])

    def add_ballot(self, line: str) -> str:
        """Appends a cast ballot's line after the library's checks (its form and proof, not in
        the box, never audited, the box open) and returns its ballot code."""
        return self.election.add_ballot(line)

    def add_audited(self, line: str) -> int:
        """Appends an audited ballot once it opens, and only when it was never cast."""
        tokens = line.split(" ")
        split = 4 * self.option_count + self.proof_tokens
        choice = ectally.audit(self.params, self.joint_key, " ".join(tokens[:split]),
                               " ".join(tokens[split:]), self.option_count,
                               election_id=self.election_id)
        # The library's box locks the `ballots` file itself while it checks and appends; holding
        # that lock here keeps a ballot from being cast and audited at once.
        with open(self.folder / "ballots", "r") as box:
            fcntl.flock(box, fcntl.LOCK_EX)
            ballot = self._ballot_part(line)
            if any(self._ballot_part(cast) == ballot for cast in box.read().splitlines()):
                raise ValueError("this ballot was cast: a cast ballot cannot be audited")
            with open(self.folder / "audited", "a") as out:
                out.write(line + "\n")
                out.flush()
                os.fsync(out.fileno())
        return choice


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".mjs": "text/javascript", ".js": "text/javascript",
                      ".wasm": "application/wasm"}

    def __init__(self, *args, box: BallotBox, **kwargs):
        self.box = box
        super().__init__(*args, **kwargs)

    def _answer(self, status: int, text: str) -> None:
        body = (text + "\n").encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("/election/"):
            name = self.path[len("/election/"):]
            if name == "ballot-box":
                return self._answer(200, "box")
            path = self.box.folder / name
            if name not in PUBLIC_FILES or not path.is_file():
                return self._answer(404, "no such file")
            return self._answer(200, path.read_text().rstrip("\n"))
        return super().do_GET()

    def do_POST(self):
        size = int(self.headers.get("Content-Length", "0"))
        if size > MOST_BODY_BYTES:
            return self._answer(413, "too long for a ballot")
        line = self.rfile.read(size).decode("ascii", "replace").rstrip("\n")
        try:
            if self.path == "/box/ballots":
                return self._answer(200, self.box.add_ballot(line))
            if self.path == "/box/audited":
                return self._answer(200, str(self.box.add_audited(line)))
        except (ectally.Error, ValueError) as refusal:
            return self._answer(400, str(refusal))
        return self._answer(404, "no such ballot box")

    def log_message(self, format, *args):  # noqa: A002: the base class's name
        sys.stderr.write("ballot box: " + format % args + "\n")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", type=Path)
    parser.add_argument("--booth", type=Path, required=True, help="the folder of `make booth`")
    parser.add_argument("--port", type=int, default=8080)
    arguments = parser.parse_args()
    box = BallotBox(arguments.folder)
    handler = functools.partial(Handler, box=box, directory=str(arguments.booth))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", arguments.port), handler)
    print(f"serving the booth on http://127.0.0.1:{server.server_address[1]}/", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
