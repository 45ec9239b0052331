"""The booth's ballot box (python3 -m ectally.ballot_box) as a server, over raw sockets: what it
makes of a posted body's length, that it lets go of idle and slow clients, and that it serves a
bounded number of connections at once. Each case starts the box on 127.0.0.1 and a free port,
on an open election of its own, with small settings; every wait is a generous bound, never a
measure.

    PYTHONPATH=python ECTALLY_LIBRARY=build/libectally.so.0 \\
        python3 -m pytest -p no:cacheprovider tests/booth/test_ballot_box_server.py
"""

import re
import select
import socket
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

import ectally

HERE = Path(__file__).resolve().parent
BOX = ("-m", "ectally.ballot_box")
# Far longer than anything here takes on a loaded machine; reached only when the box misbehaves.
PATIENCE_SECONDS = 20.0
CAP = 64 * 1024 * 1024


class BallotBoxServer:
    """The box as a subprocess, with its port and what /proc says of it."""

    def __init__(self, folder: Path, *options: str):
        booth = folder.parent / "booth"
        booth.mkdir(exist_ok=True)
        (booth / "index.html").write_text("the booth\n")
        self.errors = open(folder.parent / "server.err", "w+")
        self.process = subprocess.Popen(
            [sys.executable, *BOX, str(folder), "--booth", str(booth), "--port", "0",
             *options], stdout=subprocess.PIPE, stderr=self.errors, text=True)
        line = self.process.stdout.readline()
        address = re.fullmatch(r"serving the booth on http://127\.0\.0\.1:([0-9]+)/\n", line)
        if not address:
            self.stop()
            self.errors.seek(0)
            pytest.fail(f"the ballot box did not start: {line!r} {self.errors.read()}")
        self.port = int(address.group(1))

    def status(self, field: str) -> int:
        text = Path(f"/proc/{self.process.pid}/status").read_text()
        return int(re.search(rf"^{field}:\s+([0-9]+)", text, re.M).group(1))

    def connect(self) -> socket.socket:
        connection = socket.create_connection(("127.0.0.1", self.port))
        connection.settimeout(PATIENCE_SECONDS)
        return connection

    def stop(self) -> None:
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()
        self.errors.close()


@pytest.fixture
def election(tmp_path: Path) -> Path:
    folder = tmp_path / "election"
    subprocess.run([sys.executable, str(HERE / "election.py"), "open", str(folder), "3"],
                   check=True)
    return folder


@pytest.fixture
def start(election: Path):
    servers = []

    def started(*options: str) -> BallotBoxServer:
        servers.append(BallotBoxServer(election, *options))
        return servers[-1]
    yield started
    for server in servers:
        server.stop()


def read_to_close(connection: socket.socket) -> bytes:
    """Everything the box sends until it closes the connection."""
    reply = b""
    try:
        while piece := connection.recv(65536):
            reply += piece
    except socket.timeout:
        pytest.fail(f"the box neither answered nor closed within {PATIENCE_SECONDS:g} s, "
                    f"after {reply[:200]!r}")
    return reply


def answer(reply: bytes):
    """The status, the headers (lower-case names) and the body of an HTTP answer."""
    head, blank, body = reply.partition(b"\r\n\r\n")
    assert blank, f"no HTTP answer, only {reply[:200]!r}"
    status_line, *fields = head.decode("latin-1").split("\r\n")
    headers = dict((name.strip().lower(), value.strip())
                   for name, _, value in (field.partition(":") for field in fields))
    return int(status_line.split(" ")[1]), headers, body.decode()


def post(headers: str, body: bytes = b"") -> bytes:
    return (f"POST /box/ballots HTTP/1.1\r\nHost: 127.0.0.1\r\n{headers}\r\n".encode() + body)


# (name, request, whether the client ends its side once the request is sent, status, what the
# answer's text says). A client that keeps its side open shows that the box answers without
# waiting for more of the body.
REFUSALS = [
    ("a negative length", post("Content-Length: -1\r\n", b"x" * 100), True,
     400, "Content-Length '-1' is not a count of bytes"),
    ("a length that is no number", post("Content-Length: abc\r\n", b"x" * 100), True,
     400, "Content-Length 'abc' is not a count of bytes"),
    ("two lengths that differ", post("Content-Length: 5\r\nContent-Length: 7\r\n", b"x" * 7),
     True, 400, "several Content-Lengths: '5', '7'"),
    ("a body shorter than its length", post("Content-Length: 10\r\n", b"x" * 5), True,
     400, "the body ended after 5 of its 10 bytes"),
    ("no length", post(""), True, 411, "no Content-Length"),
    ("a chunked body", post("Transfer-Encoding: chunked\r\n", b"5\r\nxxxxx\r\n0\r\n\r\n"), True,
     411, "a Transfer-Encoding is not taken"),
    ("a length above the cap, its body never sent", post(f"Content-Length: {CAP + 1}\r\n"),
     False, 413, f"a body of {CAP + 1} bytes is above the box's cap of {CAP} bytes"),
    ("a length of 5000 digits", post(f"Content-Length: {'9' * 5000}\r\n"), False,
     413, f"is above the box's cap of {CAP} bytes"),
]


@pytest.mark.parametrize("name, request_bytes, ends, status, says", REFUSALS,
                         ids=[row[0] for row in REFUSALS])
def test_a_malformed_or_oversized_length_is_answered_and_the_connection_closed(
        start, name, request_bytes, ends, status, says):
    server = start("--timeout", str(PATIENCE_SECONDS * 3))
    with server.connect() as connection:
        connection.sendall(request_bytes)
        if ends:
            connection.shutdown(socket.SHUT_WR)
        got_status, headers, text = answer(read_to_close(connection))
    assert got_status == status, text
    assert says in text
    assert (headers.get("connection"), headers.get("content-type")) == \
        ("close", "text/plain; charset=utf-8")


def test_a_negative_length_before_a_large_body_is_refused_without_reading_it(start):
    server = start("--timeout", str(PATIENCE_SECONDS * 3))
    peak_before = server.status("VmHWM")
    body_mib = 300
    with server.connect() as connection:
        connection.sendall(post("Content-Length: -1\r\n"))

        def send_body():
            piece = b"x" * (1 << 20)
            try:
                for _ in range(body_mib):
                    connection.sendall(piece)
                connection.shutdown(socket.SHUT_WR)
            except OSError:
                pass  # the box has hung up, as it should
        sender = threading.Thread(target=send_body)
        sender.start()
        reply = read_to_close(connection)
        sender.join()
    grown_mib = (server.status("VmHWM") - peak_before) / 1024
    assert grown_mib < 32, f"the box's peak resident memory grew by {grown_mib:.0f} MiB"
    status, _, text = answer(reply)
    assert (status, text) == (400, "Content-Length '-1' is not a count of bytes\n")


def closed_by_the_box(connection: socket.socket, drip: bytes) -> bool:
    """Sends `drip` a byte every tenth of a second (nothing when it is empty) until the box
    closes the connection; False if it has not within the patience."""
    end = time.monotonic() + PATIENCE_SECONDS
    sent = 0
    while time.monotonic() < end:
        try:
            if drip:
                connection.sendall(drip[sent % len(drip):][:1])
                sent += 1
            if select.select([connection], [], [], 0.1)[0]:
                return connection.recv(65536) == b""
        except (BrokenPipeError, ConnectionResetError):
            return True
    return False


SLOW_CLIENTS = [
    ("an idle connection", b"", b""),
    ("a request line and headers a byte at a time", b"GET / HTTP/1.1\r\n", b"X-Slow: x\r\n"),
    ("a body a byte at a time", post("Content-Length: 1000\r\n"), b"x"),
]


@pytest.mark.parametrize("name, first, drip", SLOW_CLIENTS, ids=[row[0] for row in SLOW_CLIENTS])
def test_an_idle_or_slow_client_is_dropped_after_the_timeout(start, name, first, drip):
    server = start("--timeout", "1", "--connections", "4")
    with server.connect() as connection:
        connection.sendall(first)
        assert closed_by_the_box(connection, drip), \
            f"{name}: still held after {PATIENCE_SECONDS:g} s with a timeout of 1 s"


def test_idle_connections_are_dropped_and_keep_no_request_out(start, election):
    server = start("--timeout", "1", "--connections", "4")
    idle = [server.connect() for _ in range(12)]
    try:
        with server.connect() as connection:
            connection.sendall(b"GET /election/option-count HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            status, _, text = answer(read_to_close(connection))
        assert (status, text) == (200, "3\n")
        assert all(closed_by_the_box(connection, b"") for connection in idle)
    finally:
        for connection in idle:
            connection.close()


def test_connections_beyond_the_bound_wait_without_a_thread(start, election):
    bound = 4
    server = start("--timeout", str(PATIENCE_SECONDS * 3), "--connections", str(bound))
    threads_before = server.status("Threads")
    # Each holds a connection while it has not finished its headers.
    held = [server.connect() for _ in range(10 * bound)]
    try:
        for connection in held:
            connection.sendall(b"GET / HTTP/1.1\r\n")
        # Time for a box without a bound to start a thread for each; the most seen counts.
        most = threads_before
        end = time.monotonic() + 2
        while time.monotonic() < end and most <= threads_before + bound:
            most = max(most, server.status("Threads"))
            time.sleep(0.05)
        assert most <= threads_before + bound, \
            f"{len(held)} connections held {most - threads_before} threads, bound {bound}"
    finally:
        for connection in held:
            connection.close()
    # Once those are gone the box takes ballots as before.
    params, key, election_id = ((election / name).read_text().strip()
                                for name in ("params", "joint-key", "election-id"))
    ballot, proof = ectally.enc_proved(params, key, 1, 3, election_id=election_id)
    line = f"{ballot} {proof}\n".encode()
    with server.connect() as connection:
        connection.sendall(post(f"Content-Length: {len(line)}\r\n", line))
        status, _, text = answer(read_to_close(connection))
    assert (status, text) == (200, ectally.ballot_code(ballot, proof) + "\n")


def unopened(tmp_path: Path) -> Path:
    folder = tmp_path / "made"
    election = ectally.Election(folder)
    election.new(3)
    election.keygen(1, tmp_path / "trustee-1.secret")
    return folder


# (name, the folder handed to the box, what its one line says to run)
NOT_OPEN = [
    ("no folder", lambda tmp_path: tmp_path / "missing", "No such file or directory"),
    ("a folder holding no election", lambda tmp_path: tmp_path,
     "holds no election: run the new step (ectally_election_new)"),
    ("an election not open yet", unopened,
     "is not open, so its box takes no ballot yet: run the keygen step of trustee 2 "
     "(ectally_election_keygen)"),
]


@pytest.mark.parametrize("name, folder, says", NOT_OPEN, ids=[row[0] for row in NOT_OPEN])
def test_a_folder_not_open_is_one_line_saying_what_to_run(tmp_path, name, folder, says):
    ran = subprocess.run([sys.executable, *BOX, str(folder(tmp_path)), "--booth",
                          str(tmp_path), "--port", "0"], capture_output=True, text=True,
                         timeout=PATIENCE_SECONDS)
    assert (ran.returncode, ran.stdout) == (2, "")
    assert re.fullmatch(r"ballot_box\.py: [^\n]+\n", ran.stderr), ran.stderr
    assert says in ran.stderr


def test_the_aggregate_tells_the_page_the_box_is_closed(start, election):
    server = start()

    def fetched(name: str):
        with server.connect() as connection:
            connection.sendall(f"GET /election/{name} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Connection: close\r\n\r\n".encode())
            status, _, text = answer(read_to_close(connection))
        return status, text

    assert fetched("aggregate") == (404, "no such file\n")
    record = ectally.Election(election)
    record.add_ballot(record.vote(2)[0])
    record.close()
    assert fetched("aggregate") == (200, (election / "aggregate").read_text())


def test_an_audited_ballot_is_appended_on_a_line_of_its_own(start, election):
    params, key, eid = ((election / name).read_text().strip()
                        for name in ("params", "joint-key", "election-id"))
    earlier, ballot = (ectally.enc_audited(params, key, choice, 3, election_id=eid)
                       for choice in (1, 2))
    # An earlier audited ballot whose line feed was never written: the next starts a line.
    (election / "audited").write_text(f"{earlier.line} {earlier.audit}")
    server = start()
    body = f"{ballot.line} {ballot.audit}\n".encode()
    with server.connect() as connection:
        connection.sendall(f"POST /box/audited HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n".encode()
                           + body)
        status, _, text = answer(read_to_close(connection))
    assert (status, text) == (200, "2\n")
    assert (election / "audited").read_text() == (f"{earlier.line} {earlier.audit}\n"
                                                  f"{ballot.line} {ballot.audit}\n")
