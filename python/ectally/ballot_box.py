"""A ballot box to try the booth with, on the loopback address only.

    python3 -m ectally.ballot_box FOLDER --booth build/booth [--port P] [--timeout SECONDS]
                                  [--connections N]
    python3 scripts/ballot_box.py FOLDER ...    (the same, from a checkout)

Serves the booth's files at /, the election's public files of FOLDER (params, option-count,
joint-key and, when there, election-id, and aggregate once the box is closed: the page reads
the election's state from it) at /election/, and takes ballots: POST /box/ballots
appends one ballot line to FOLDER/ballots, POST /box/audited one audited ballot to
FOLDER/audited: cast ballots through the same checks as `ectally ballot-box add` (the
library's ballot box: the ballot proof, no ballot twice, no audited ballot cast), audited ones
through the library's audited intake (the audit's check, and only when never cast); a refusal
is answered with the library's own message. FOLDER is an open election; on one not open
yet the box says what to run and ends with status 2. The library is the package's own
(ECTALLY_LIBRARY, the copy inside the installed package, the system's libectally.so.0);
scripts/ballot_box.py runs this module with the package of the checkout's python/ and, unless
ECTALLY_LIBRARY names one, the library of its build/ (or $ECTALLY_BUILD) when that is built.
Port 0 picks a free port; the first line on standard output names the address.

Limits, so that no client can hold the box's memory or threads: a posted body comes with one
Content-Length of at most 64 MiB (none is 411, a malformed, negative or conflicting one 400, a
larger one 413, a Transfer-Encoding 411), and nothing is read beyond it; every refusal is a
short plain-text answer, after which the connection is closed. A request must arrive whole
(request line, headers and body) within --timeout seconds (default 10) of its connection being
taken, and its answer must be taken by the client within as long again, or the connection is
dropped: idle and slow connections let go of their thread. At most --connections connections
(default 16) are served at once; further ones wait, unanswered, in the listen backlog until one
of those ends.
"""

import argparse
import functools
import http.server
import io
import re
import socket
import sys
import threading
import time
from pathlib import Path
from typing import Optional

from ._election import Election
from ._errors import Error

PUBLIC_FILES = ("params", "option-count", "joint-key", "election-id", "aggregate")
# A ballot line of the largest election the record takes is far below this.
MOST_BODY_BYTES = 64 * 1024 * 1024
# A body is read in pieces of this size, so that what a client only announces costs nothing.
BODY_PIECE_BYTES = 64 * 1024
DEFAULT_TIMEOUT_SECONDS = 10.0
MOST_TIMEOUT_SECONDS = 86400
DEFAULT_CONNECTIONS = 16
MOST_CONNECTIONS = 10000
# Connections beyond the bound wait here, in the kernel, until one being served ends.
LISTEN_BACKLOG = 128
BYTE_COUNT = re.compile(r"[0-9]+")


class BallotBox:
    """The library's ballot box on FOLDER: cast ballots as `ectally ballot-box add` takes them,
    audited ones through its audited intake, both under its one lock on the `ballots` file."""

    def __init__(self, folder: Path):
        self.folder = folder
        self.election = Election(folder)

    def add_ballot(self, line: str) -> str:
        """Appends a cast ballot's line after the library's checks (its form and proof, not in
        the box, never audited, the box open) and returns its ballot code."""
        return self.election.add_ballot(line)

    def add_audited(self, line: str) -> int:
        """Appends an audited ballot once it opens, and only when it was never cast; returns
        the option it marks."""
        return self.election.audit(line)


class Refusal(Exception):
    """A request the box answers with an error status and a short text, then hangs up on."""

    def __init__(self, status: int, text: str):
        super().__init__(text)
        self.status = status
        self.text = text


class TimedConnection(io.RawIOBase):
    """A client's socket whose reads and writes all end by one deadline. A timeout on each
    read alone would let a client that sends a byte now and then hold its thread for ever."""

    def __init__(self, connection: socket.socket, seconds: float):
        super().__init__()
        self.connection = connection
        self.seconds = seconds
        self.deadline = time.monotonic() + seconds

    def restart(self) -> None:
        self.deadline = time.monotonic() + self.seconds

    def _wait(self) -> None:
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError(f"the client took more than {self.seconds:g} s")
        self.connection.settimeout(left)

    def readable(self) -> bool:
        return True

    def writable(self) -> bool:
        return True

    def readinto(self, buffer) -> int:
        self._wait()
        return self.connection.recv_into(buffer)

    def write(self, data) -> int:
        # Whole, as the base handler's callers expect of its writer.
        with memoryview(data) as view, view.cast("B") as whole:
            sent = 0
            while sent < len(whole):
                self._wait()
                sent += self.connection.send(whole[sent:])
            return sent


def shortened(value: str) -> str:
    return value if len(value) <= 40 else value[:40] + "..."


def body_length(headers) -> int:
    """The body's length from its Content-Length: one count of bytes (repeated as the same one
    at most), at most MOST_BODY_BYTES, or a refusal saying what is wrong."""
    if headers.get_all("Transfer-Encoding"):
        raise Refusal(411, "a Transfer-Encoding is not taken: send the body with a "
                           "Content-Length")
    values = [value.strip() for field in headers.get_all("Content-Length", [])
              for value in field.split(",")]
    if not values:
        raise Refusal(411, "the request has no Content-Length: a ballot comes with one")
    for value in values:
        if not BYTE_COUNT.fullmatch(value):
            raise Refusal(400, f"Content-Length {shortened(value)!r} is not a count of bytes")
    # Compared and measured as digit strings: a count of thousands of digits is no int to make.
    counts = {value.lstrip("0") or "0" for value in values}
    if len(counts) > 1:
        raise Refusal(400, "the request names several Content-Lengths: "
                           + ", ".join(sorted(repr(shortened(count)) for count in counts)))
    count = counts.pop()
    if len(count) > len(str(MOST_BODY_BYTES)) or int(count) > MOST_BODY_BYTES:
        raise Refusal(413, f"a body of {shortened(count)} bytes is above the box's cap of "
                           f"{MOST_BODY_BYTES} bytes: too long for a ballot")
    return int(count)


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".mjs": "text/javascript", ".js": "text/javascript",
                      ".wasm": "application/wasm"}
    # The base handler's own refusals (a request line or a header too long, a method unknown)
    # in the same short plain text as the box's.
    error_message_format = "%(message)s: %(explain)s\n"
    error_content_type = "text/plain; charset=utf-8"

    def __init__(self, *args, box: BallotBox, timeout: float, **kwargs):
        self.box = box
        self.timeout_seconds = timeout
        super().__init__(*args, **kwargs)

    def setup(self):
        self.connection = self.request
        self.timed = TimedConnection(self.connection, self.timeout_seconds)
        self.rfile = io.BufferedReader(self.timed)
        self.wfile = self.timed

    def handle_one_request(self):
        self.timed.restart()
        super().handle_one_request()

    def send_response(self, code, message=None):
        # The answer has its own time, whatever the request and the checks took.
        self.timed.restart()
        super().send_response(code, message)

    def _answer(self, status: int, text: str) -> None:
        body = (text + "\n").encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        if status >= 400:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def _body(self) -> bytes:
        size = body_length(self.headers)
        body = bytearray()
        while len(body) < size:
            piece = self.rfile.read(min(size - len(body), BODY_PIECE_BYTES))
            if not piece:
                raise Refusal(400, f"the body ended after {len(body)} of its {size} bytes")
            body += piece
        return bytes(body)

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
        if self.path not in ("/box/ballots", "/box/audited"):
            return self._answer(404, "no such ballot box")
        try:
            line = self._body().decode("ascii", "replace").rstrip("\n")
        except Refusal as refusal:
            return self._answer(refusal.status, refusal.text)
        try:
            if self.path == "/box/ballots":
                return self._answer(200, self.box.add_ballot(line))
            return self._answer(200, str(self.box.add_audited(line)))
        except Error as refusal:
            return self._answer(400, str(refusal))

    def log_message(self, format, *args):  # noqa: A002: the base class's name
        sys.stderr.write("ballot box: " + format % args + "\n")


class Server(http.server.ThreadingHTTPServer):
    """A thread per connection, at most `connections` of them at once: the listening thread
    takes no further connection while all are busy, so that those wait in the backlog."""

    request_queue_size = LISTEN_BACKLOG

    def __init__(self, address, handler, connections: int):
        self.slots = threading.BoundedSemaphore(connections)
        super().__init__(address, handler)

    def process_request(self, request, client_address):
        self.slots.acquire()
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()


def setting(kind, most):
    """A reader of an option's value of `kind`, above 0 and at most `most` (a socket's timeout
    beyond that does not fit the platform's clock)."""
    def read(text: str):
        value = kind(text)
        if not 0 < value <= most:
            raise argparse.ArgumentTypeError(f"{text!r} is not above 0 and at most {most}")
        return value
    read.__name__ = kind.__name__
    return read


def not_open(folder: Path) -> Optional[str]:
    """Why FOLDER's box takes no ballot yet, with what to run next (the record's own status
    says), or None when its election is open: its joint key made, as the library's box needs."""
    if (folder / "joint-key").is_file():
        return None
    try:
        status = Election(folder).status()
    except Error as error:
        return str(error)
    run = status.rsplit("next: ", 1)[-1].strip()
    if status.startswith("election: none"):
        return f"{folder} holds no election: run {run}"
    return f"the election in {folder} is not open, so its box takes no ballot yet: run {run}"


def main() -> None:
    paragraphs = (__doc__ or "").split("\n\n")
    parser = argparse.ArgumentParser(description=paragraphs[0], epilog=paragraphs[-1])
    parser.add_argument("folder", type=Path)
    parser.add_argument("--booth", type=Path, required=True, help="the folder of `make booth`")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--timeout", type=setting(float, MOST_TIMEOUT_SECONDS),
                        default=DEFAULT_TIMEOUT_SECONDS, metavar="SECONDS",
                        help="the time a connection has to send its whole request, and again "
                             f"to take the answer (default {DEFAULT_TIMEOUT_SECONDS:g})")
    parser.add_argument("--connections", type=setting(int, MOST_CONNECTIONS),
                        default=DEFAULT_CONNECTIONS, metavar="N",
                        help="the connections served at once; more wait in the listen backlog "
                             f"(default {DEFAULT_CONNECTIONS})")
    arguments = parser.parse_args()
    why = not_open(arguments.folder)
    if why:
        parser.exit(2, f"{parser.prog}: {why}\n")
    box = BallotBox(arguments.folder)
    handler = functools.partial(Handler, box=box, timeout=arguments.timeout,
                                directory=str(arguments.booth))
    server = Server(("127.0.0.1", arguments.port), handler, arguments.connections)
    print(f"serving the booth on http://127.0.0.1:{server.server_address[1]}/", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
