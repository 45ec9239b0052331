"""Aggregation across worker processes with ectally.distributed: parts of whole ballots, the
tree of sums on a local Dask cluster, a worker lost mid-run, and the command line."""

import os
import re
import subprocess
import sys
import uuid
from types import SimpleNamespace

import pytest

import ectally
import ectally.distributed as distributed_tally

from conftest import OPTIONS, seeded_random

BALLOT_TOKENS = 4 * OPTIONS
SEPARATORS = [" ", "\n", "\t", "\r\n", " \x0b ", "\x0c", "   \n\n"]
HERE = os.path.dirname(os.path.abspath(__file__))

pytestmark = [
    pytest.mark.filterwarnings("ignore:Port .* is already in use"),
    pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning"),
]


def joined(tokens, rng, lead=True, tail=True):
    """Ballots of tokens joined by random white space, with some before and after when asked.
    Inside a ballot the tokens stand as enc writes them, one space apart: the library reads
    each ballot strictly."""
    ballots = [" ".join(tokens[at:at + BALLOT_TOKENS])
               for at in range(0, len(tokens), BALLOT_TOKENS)]
    text = "".join(ballot + rng.choice(SEPARATORS) for ballot in ballots)
    text = text.rstrip(" \t\n\r\x0b\x0c") if not tail else text
    return (rng.choice(SEPARATORS) if lead else "") + text


@pytest.fixture(scope="module")
def pool():
    """Distinct ballots of one election: files are drawn from them."""
    params = ectally.param(11)
    shares = [ectally.keygen(params) for _ in range(2)]
    joint_key = ectally.combpk(params, shares)
    return [ectally.enc(params, joint_key, 1 + index % OPTIONS, OPTIONS) for index in range(24)]


# Sizes in ballots; None stands for a file of white space only.
FILE_SIZES = [0, 1, 2, 3, 7, 19, 40, 64, 111, 180, 260, None]


@pytest.fixture(scope="module")
def ballot_files(pool, tmp_path_factory):
    """A dozen files of varying sizes, an empty one and one of white space among them, and
    the one-process aggregate of all their ballots."""
    rng = seeded_random("ballot files")
    folder = tmp_path_factory.mktemp("ballots")
    paths = []
    for number, size in enumerate(FILE_SIZES):
        if size is None:
            text = " \n\t\r\n\x0c  "
        else:
            tokens = [token for _ in range(size) for token in rng.choice(pool).split()]
            text = joined(tokens, rng, lead=rng.random() < 0.5, tail=rng.random() < 0.5)
        path = folder / f"polling-place-{number:02}.txt"
        path.write_bytes(text.encode())
        paths.append(str(path))
    whole = ectally.addec((open(path, "rb").read() for path in paths), OPTIONS)
    return paths, whole


def outcome(call):
    try:
        return call()
    except ectally.Error as error:
        return type(error)


# Parts of whole ballots (the library alone) ------------------------------------------------

# (name, whole ballots, extra tokens at the end)
ENDINGS = [
    ("whole ballots", 30, 0),
    ("a last ballot of one token", 30, 1),
    ("a last ballot short of its last parity", 30, BALLOT_TOKENS - 1),
    ("a last ballot of half its pairs", 30, BALLOT_TOKENS // 2),
    ("one ballot", 1, 0),
    ("one ballot and a short one", 1, 5),
    ("less than a ballot", 0, 7),
]


@pytest.mark.parametrize("scan_bytes", [5, 97, 1 << 20])
@pytest.mark.parametrize("ballots, extra", [case[1:] for case in ENDINGS],
                         ids=[case[0] for case in ENDINGS])
def test_parts_of_whole_ballots_add_up_to_the_file(pool, tmp_path, ballots, extra, scan_bytes):
    rng = seeded_random("parts")
    tokens = [token for _ in range(ballots + 1) for token in rng.choice(pool).split()]
    tokens = tokens[:ballots * BALLOT_TOKENS + extra]
    data = joined(tokens, rng, lead=rng.random() < 0.5, tail=rng.random() < 0.5).encode()
    path = tmp_path / "ballots.txt"
    path.write_bytes(data)
    block = 3 * len(pool[0])  # about three ballots a part

    parts = distributed_tally.ballot_blocks(path, OPTIONS, block, scan_bytes=scan_bytes)

    assert parts[0][0] == 0 and parts[-1][1] == len(data)
    assert all(end == start for (_, end), (start, _) in zip(parts, parts[1:]))
    assert len(parts) >= max(1, ballots // 6), parts  # a big file is cut
    for number, (start, end) in enumerate(parts):
        count = len(data[start:end].split())
        if number < len(parts) - 1:
            assert count > 0 and count % BALLOT_TOKENS == 0, (number, count)
        if number > 0:
            assert data[start - 1:start].isspace() and not data[start:start + 1].isspace()
    # The last part opens with a whole ballot, so that a short ballot ends it as in the file.
    assert len(data[parts[-1][0]:].split()) >= min(len(tokens), BALLOT_TOKENS)
    summed = outcome(lambda: distributed_tally._sum(OPTIONS, *[
        distributed_tally.aggregate_part(path, OPTIONS, start, end) for start, end in parts]))
    assert summed == outcome(lambda: ectally.addec(data, OPTIONS))


def _ballot_starts(path, step, options=OPTIONS):
    return distributed_tally._ballot_starts(str(path), options, step)


def test_the_library_cuts_a_file_at_the_first_token_of_whole_ballots(pool, tmp_path):
    rng = seeded_random("starts")
    tokens = [token for _ in range(12) for token in rng.choice(pool).split()]
    data = joined(tokens + tokens[:5], rng).encode()  # twelve ballots and a short one
    path = tmp_path / "ballots.txt"
    path.write_bytes(data)
    firsts = [match.start() for number, match in enumerate(re.finditer(rb"\S+", data))
              if number % BALLOT_TOKENS == 0]
    assert _ballot_starts(path, 1) == (len(data), firsts[1:12])
    ballot = len(pool[0])
    every_third = _ballot_starts(path, 3 * ballot)[1]
    assert every_third and all(later - earlier >= 3 * ballot
                               for earlier, later in zip([0] + every_third, every_third))
    assert _ballot_starts(path, len(data)) == (len(data), [])
    # Past a token no writer writes, the rest of the file is one part.
    path.write_bytes(data[:firsts[6]] + b"A" * 65 + b" " + data[firsts[6]:])
    assert _ballot_starts(path, 1) == (len(data) + 66, firsts[1:6])


@pytest.mark.parametrize("options, step, path, error", [
    (0, 1, "ballots.txt", ectally.ArgumentError),
    (OPTIONS, 0, "ballots.txt", ectally.ArgumentError),
    (OPTIONS, 1, "missing.txt", ectally.ReadError),
])
def test_the_library_refuses_a_cut_it_cannot_make(tmp_path, options, step, path, error):
    (tmp_path / "ballots.txt").write_text("")
    with pytest.raises(error):
        _ballot_starts(tmp_path / path, step, options)


@pytest.mark.parametrize("text", ["", " ", "\n\t \r\n\x0b\x0c" * 1000])
def test_a_file_without_ballots_has_no_part_that_counts(tmp_path, text):
    path = tmp_path / "empty.txt"
    path.write_text(text)
    parts = distributed_tally.ballot_blocks(path, OPTIONS, 100)
    assert parts == ([] if not text else [(0, len(text))])
    assert [distributed_tally.aggregate_part(path, OPTIONS, *part) for part in parts] == \
        [None] * len(parts)


def test_a_part_of_a_file_that_changed_is_refused(pool, tmp_path):
    path = tmp_path / "ballots.txt"
    path.write_text("\n".join(pool))
    size, mtime_ns, parts = distributed_tally._plan(str(path), OPTIONS, None)
    with open(path, "a") as ballots:
        ballots.write("\n" + pool[0])
    with pytest.raises(ectally.ReadError, match="changed"):
        distributed_tally.aggregate_part(path, OPTIONS, *parts[0], size, mtime_ns)


@pytest.mark.parametrize("option_count, block_bytes, fan_in, named", [
    (0, None, 8, "option_count"), (-3, None, 8, "option_count"),
    (OPTIONS, -1, 8, "block_bytes"), (OPTIONS, None, 1, "fan_in")])
def test_an_argument_out_of_range_is_refused(tmp_path, option_count, block_bytes, fan_in, named):
    with pytest.raises(ectally.ArgumentError, match=named):
        distributed_tally.aggregate([str(tmp_path / "none.txt")], option_count,
                                    block_bytes=block_bytes, fan_in=fan_in)


# On a local cluster ------------------------------------------------------------------------


def local_client():
    distributed = pytest.importorskip("distributed")
    cluster = distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                       dashboard_address=None)
    return cluster, distributed.Client(cluster)


@pytest.fixture(scope="module")
def client():
    cluster, client = local_client()
    with cluster, client:
        yield client


# (name, how the files are named, block_bytes, fan_in)
NAMINGS = [
    ("one part a file, paths", lambda paths: paths, None, 8),
    ("parts of a few ballots, a glob", lambda paths: [os.path.dirname(paths[0]) + "/*.txt"],
     2000, 8),
    ("a binary tree, a file named twice", lambda paths: paths + [paths[5]], 5000, 2),
]


@pytest.mark.parametrize("name, files, block_bytes, fan_in", NAMINGS, ids=[n[0] for n in NAMINGS])
def test_the_aggregate_is_the_one_process_aggregate(client, ballot_files, name, files,
                                                    block_bytes, fan_in):
    paths, whole = ballot_files
    assert distributed_tally.aggregate(files(paths), OPTIONS, client, block_bytes=block_bytes,
                                       fan_in=fan_in) == whole


def test_no_ballot_in_any_file_is_refused(client, ballot_files):
    paths, _ = ballot_files
    empty = [path for path, size in zip(paths, FILE_SIZES) if not size]
    with pytest.raises(ectally.InfinityError, match="no ballot in any of the 2 files"):
        distributed_tally.aggregate(empty, OPTIONS, client)


def test_a_failing_part_reports_the_library_error(client, ballot_files, tmp_path):
    paths, _ = ballot_files
    spoiled = tmp_path / "spoiled.txt"
    tokens = open(paths[-2]).read().split()
    spoiled.write_text(" ".join(tokens[:20] + ["A#Bc"] + tokens[21:]))
    with pytest.raises(ectally.InvalidArtifactError, match="radix-64"):
        distributed_tally.aggregate(paths + [str(spoiled)], OPTIONS, client)


# (task kind, the state in which its worker dies)
KILLS = [
    ("ectally-part", "executing"),   # a part being read
    ("ectally-part", "memory"),      # a part just summed, its result not yet collected
    ("ectally-sum", "executing"),    # a sum, after parts it depends on were held there
]


@pytest.mark.parametrize("prefix, state", KILLS, ids=[f"{k[0]} {k[1]}" for k in KILLS])
def test_a_worker_killed_mid_run_changes_nothing(ballot_files, tmp_path, prefix, state):
    from dask_faults import KillOnce

    paths, whole = ballot_files
    marker = tmp_path / "killed"
    cluster, client = local_client()
    with cluster, client:
        client.register_worker_plugin(KillOnce(str(marker), prefix, state),
                                      name=f"kill-once-{uuid.uuid4()}")
        pids = set(client.run(os.getpid).values())
        result = distributed_tally.aggregate(paths, OPTIONS, client, block_bytes=3000,
                                             fan_in=3)
        assert marker.exists(), "no worker was killed"
        note = marker.read_text()
        print("killed:", note)
        assert int(note.split()[-1]) in pids
        assert result == whole


# The command line --------------------------------------------------------------------------


def command_line(*arguments, stdin=None):
    environment = dict(os.environ, PYTHONPATH=os.path.dirname(HERE))
    return subprocess.run([sys.executable, "-m", "ectally.distributed", *arguments],
                          input=stdin, capture_output=True, env=environment, timeout=120,
                          check=False)


@pytest.fixture(scope="module")
def command_line_aggregate(ballot_files):
    """What the library's own command line prints for all the ballots."""
    pytest.importorskip("distributed")
    program = os.path.join(os.path.dirname(ectally.library_path), "ectally")
    if not os.access(program, os.X_OK):
        pytest.skip(f"{program}: no ectally command line beside the library")
    paths, _ = ballot_files
    stdin = b"\n".join(open(path, "rb").read() for path in paths)
    return subprocess.run([program, "addec", "-", str(OPTIONS)], input=stdin,
                          capture_output=True, check=True).stdout


# (name, options made from the running cluster's client)
COMMAND_LINES = [
    ("a local cluster", lambda client: ["--workers", "2"]),
    ("parts of a few ballots, with a progress bar",
     lambda client: ["--workers", "3", "--progress", "--block-bytes", "4000"]),
    ("a running scheduler", lambda client: ["--scheduler", client.scheduler.address,
                                            "--no-progress"]),
]


@pytest.mark.parametrize("make_options", [c[1] for c in COMMAND_LINES],
                         ids=[c[0] for c in COMMAND_LINES])
def test_the_command_line_prints_what_ectally_addec_prints(client, ballot_files,
                                                           command_line_aggregate, make_options):
    paths, _ = ballot_files
    options = make_options(client)
    run = command_line(*options, *paths, str(OPTIONS))
    assert run.returncode == 0, run.stderr.decode()
    assert run.stdout == command_line_aggregate
    if "--progress" in options:
        assert b"100% Completed" in run.stderr


# (name, arguments made from the files, status, what standard error says, and whether that is
# all it says: one line, no warning of a worker or of Dask before it)
FAILURES = [
    ("no ballot", lambda paths: ["--workers", "1", paths[0], paths[-1], "4"], 2, b"no ballot",
     True),
    ("a missing file", lambda paths: ["--workers", "1", paths[1] + ".lost", "4"], 1,
     b".lost': No such file or directory", True),
    ("a glob that matches nothing",
     lambda paths: ["--workers", "1", os.path.join(os.path.dirname(paths[1]), "none-*.txt"), "4"],
     1, b": no file matches '", True),
    ("no option count", lambda paths: [paths[1]], 1, b"usage", False),
    ("option count 0", lambda paths: ["--workers", "1", paths[1], "0"], 1,
     b"N: 0 is not a number of options", False),
    ("a negative block size", lambda paths: ["--block-bytes", "-1", paths[1], "4"], 1,
     b"--block-bytes: -1 is negative", False),
    ("workers with a scheduler", lambda paths: ["--scheduler", "tcp://127.0.0.1:9",
                                                "--workers", "2", paths[1], "4"], 1, b"--workers",
     False),
    ("a timeout of 0", lambda paths: ["--scheduler", "tcp://127.0.0.1:9", "--timeout", "0",
                                      paths[1], "4"], 1, b"--timeout: 0 is not", False),
    ("a scheduler out of reach", lambda paths: ["--scheduler", "tcp://127.0.0.1:9", "--timeout",
                                                "0.5", paths[1], "4"], 1,
     b": cannot reach the scheduler tcp://127.0.0.1:9", True),
]


@pytest.mark.parametrize("arguments, status, message, alone", [f[1:] for f in FAILURES],
                         ids=[f[0] for f in FAILURES])
def test_the_command_line_fails_with_a_status_and_nothing_on_standard_output(
        ballot_files, arguments, status, message, alone):
    pytest.importorskip("distributed")
    paths, _ = ballot_files
    run = command_line(*arguments(paths))
    assert (run.returncode, run.stdout) == (status, b""), run.stderr.decode()
    assert message in run.stderr
    if alone:
        assert run.stderr.count(b"\n") == 1, run.stderr.decode()
        assert run.stderr.startswith(b"python3 -m ectally.distributed: "), run.stderr.decode()


def test_the_scheduler_timeout_is_short_by_default():
    parser = distributed_tally._parser()
    assert parser.parse_args(["--scheduler", "tcp://host:8786", "f", "4"]).timeout <= 10
    assert "--timeout" in parser.format_help()


# Record lines: a ballot and its proof a line, as a record's `ballots` holds them ------------


@pytest.fixture(scope="module")
def record(tmp_path_factory):
    """A closed election's record of a dozen ballots, its aggregate made by the record's own
    close; and a file of version-1 ballot lines of the same key, with their aggregate."""
    folder = tmp_path_factory.mktemp("record")
    election = ectally.Election(folder / "election")
    election.new(OPTIONS)
    election.keygen(1, folder / "trustee-1.secret")
    election.open()
    for index in range(12):
        election.add_ballot(election.vote(1 + index % OPTIONS)[0])
    election.close()
    box = folder / "election"
    params, key = ((box / name).read_text().strip() for name in ("params", "joint-key"))
    proved = [ectally.enc_proved(params, key, choice, OPTIONS) for choice in (2, 4, 4, 1, 3)]
    version_1 = folder / "version-1-ballots"
    version_1.write_text("".join(f"{ballot} {proof}\n" for ballot, proof in proved))
    return SimpleNamespace(
        ballots=str(box / "ballots"), aggregate=(box / "aggregate").read_text().strip(),
        version_1=str(version_1),
        version_1_aggregate=ectally.addec([ballot for ballot, _ in proved], OPTIONS))


@pytest.mark.parametrize("scan_bytes", [5, 97, 1 << 20])
@pytest.mark.parametrize("block_bytes", [None, 1, 2000, 5000])
def test_parts_of_record_lines_add_up_to_the_record_aggregate(record, block_bytes, scan_bytes):
    parts = distributed_tally.ballot_blocks(record.ballots, OPTIONS, block_bytes,
                                            scan_bytes=scan_bytes, record_lines=True)
    data = open(record.ballots, "rb").read()
    assert all(start == 0 or data[start - 1:start] == b"\n" for start, _ in parts), parts
    firsts = [data[:start].count(b"\n") + 1 for start, _ in parts]
    assert ectally.addec([distributed_tally.aggregate_part(
        record.ballots, OPTIONS, start, end, record_lines=True, first_line=first)
        for (start, end), first in zip(parts, firsts)], OPTIONS) == record.aggregate


# (name, block_bytes, fan_in)
RECORD_RUNS = [("one part a file", None, 8), ("a part a line or two, a binary tree", 3000, 2)]


@pytest.mark.parametrize("block_bytes, fan_in", [r[1:] for r in RECORD_RUNS],
                         ids=[r[0] for r in RECORD_RUNS])
def test_the_aggregate_of_record_lines_is_the_record_aggregate(client, record, block_bytes,
                                                               fan_in):
    assert distributed_tally.aggregate(record.ballots, OPTIONS, client, block_bytes=block_bytes,
                                       fan_in=fan_in, record_lines=True) == record.aggregate
    both = ectally.addec([record.aggregate, record.version_1_aggregate], OPTIONS)
    assert distributed_tally.aggregate([record.ballots, record.version_1], OPTIONS, client,
                                       block_bytes=block_bytes, fan_in=fan_in,
                                       record_lines=True) == both


def test_the_command_line_adds_record_lines_as_ectally_addec_their_ballots(record):
    pytest.importorskip("distributed")
    run = command_line("--workers", "2", "--record-lines", "--block-bytes", "3000",
                       record.ballots, str(OPTIONS))
    assert run.returncode == 0, run.stderr.decode()
    assert run.stdout.decode() == record.aggregate
    program = os.path.join(os.path.dirname(ectally.library_path), "ectally")
    if os.access(program, os.X_OK):
        ballots = b"\n".join(b" ".join(line.split(b" ")[:BALLOT_TOKENS])
                             for line in open(record.ballots, "rb").read().splitlines())
        assert subprocess.run([program, "addec", "-", str(OPTIONS)], input=ballots,
                              capture_output=True, check=True).stdout == run.stdout


# (name, how a record's lines are spoiled, what the refusal says: the line, the token)
RECORD_MISTAKES = [
    ("a ciphertext token", lambda lines: lines[:2] + ["A#Bc " + lines[2].split(" ", 1)[1]]
     + lines[3:], r'line 3: token 1 \("A#Bc"\): .*radix-64'),
    ("an empty line", lambda lines: lines[:4] + [""] + lines[4:], "line 5: an empty line"),
    ("a Windows line ending", lambda lines: [lines[0] + "\r"] + lines[1:],
     "line 1: a CR before the line feed"),
    ("two spaces", lambda lines: lines[:6] + [lines[6].replace(" ", "  ", 1)] + lines[7:],
     r"line 7: token 2 \(''\): tokens are one space apart"),
    ("a tab", lambda lines: lines[:1] + [lines[1].replace(" ", "\t", 1)] + lines[2:],
     "line 2: token 1 .*: white space other than one space"),
    ("a proof cut short", lambda lines: lines[:-1] + [lines[-1].rsplit(" ", 1)[0]],
     f"line 12: {BALLOT_TOKENS + 11 * (OPTIONS + 1) - 1} tokens, not a ballot line of"),
    ("a ballot without its proof", lambda lines: lines[:3] + [
        " ".join(lines[3].split(" ")[:BALLOT_TOKENS])] + lines[4:],
     f"line 4: {BALLOT_TOKENS} tokens, not a ballot line"),
    ("plain ballots", lambda lines: [" ".join(line.split(" ")[:BALLOT_TOKENS]) for line in lines],
     f"line 1: {BALLOT_TOKENS} tokens"),
]


@pytest.mark.parametrize("spoil, says", [m[1:] for m in RECORD_MISTAKES],
                         ids=[m[0] for m in RECORD_MISTAKES])
def test_a_record_line_of_another_shape_is_refused_naming_its_line(client, record, tmp_path,
                                                                    spoil, says):
    lines = open(record.ballots).read().split("\n")[:-1]
    spoiled = tmp_path / "ballots"
    spoiled.write_text("\n".join(spoil(lines)) + "\n")
    for block_bytes in (None, 3000):
        with pytest.raises(ectally.InvalidArtifactError) as refusal:
            distributed_tally.aggregate(str(spoiled), OPTIONS, client, block_bytes=block_bytes,
                                        record_lines=True)
        assert re.match(re.escape(str(spoiled)) + " " + says, str(refusal.value)), \
            str(refusal.value)


# Verification of a record on the cluster ----------------------------------------------------


@pytest.fixture(scope="module")
def counted(tmp_path_factory):
    """A counted election's record of 40 ballots (version 2)."""
    folder = tmp_path_factory.mktemp("counted")
    election = ectally.Election(folder / "record")
    election.new(3, trustees=1)
    election.keygen(1, folder / "trustee-1.secret")
    election.open()
    election.add_ballots([election.vote(1 + index % 3)[0] for index in range(40)])
    election.close()
    election.decrypt(1, folder / "trustee-1.secret")
    election.tally()
    return folder / "record"


@pytest.fixture(scope="module")
def two_workers():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        yield client


def _proof_of(line):
    return line.split(" ")[4 * 3:]


def _with_proof_of(lines, at, other):
    tokens = lines[at].split(" ")
    lines[at] = " ".join(tokens[:4 * 3] + _proof_of(lines[other]))


# (name, how the ballot lines are changed): each record's report from the cluster is the
# command line's, byte for byte, the faults named by their lines in the whole file.
# The verdict named: what the report says, as worked out by hand.
RECORDS = [
    ("an honest record", lambda lines: None, "the record verifies: every check holds\n"),
    ("a ballot with another's proof", lambda lines: _with_proof_of(lines, 33, 2),
     "FAIL  ballot proofs: 1 of 40 ballots fail; first: ballots line 34: "),
    ("a ballot twice, in parts apart", lambda lines: lines.__setitem__(36, lines[4]),
     "FAIL  no ballot twice: ballots line 37: the same ballot as line 5\n"),
    ("a line with a CR", lambda lines: lines.__setitem__(21, lines[21] + "\r"),
     "FAIL  ballot proofs: 1 of 40 ballots fail; first: ballots line 22: ends with CR"),
]


@pytest.mark.parametrize("change, says", [case[1:] for case in RECORDS],
                         ids=[case[0] for case in RECORDS])
def test_a_record_verified_on_the_cluster_has_the_command_lines_report(counted, two_workers,
                                                                       tmp_path, change, says):
    import shutil

    folder = tmp_path / "record"
    shutil.copytree(counted, folder)
    lines = (folder / "ballots").read_text().split("\n")
    change(lines)
    (folder / "ballots").write_text("\n".join(lines))
    command_line = subprocess.run(
        [os.path.join(os.path.dirname(os.environ["ECTALLY_LIBRARY"]), "ectally"), "verify",
         str(folder)], capture_output=True, text=True, check=False)
    assert command_line.returncode in (0, 4), command_line.stderr
    size = (folder / "ballots").stat().st_size
    try:
        # Parts of about five lines: a fault far down is named by its line in the whole file.
        report = distributed_tally.verify(folder, two_workers, block_bytes=size // 8)
        holds = True
    except ectally.ProofError as failure:
        report, holds = failure.report, False
    assert report == command_line.stdout and says in report
    assert holds == (command_line.returncode == 0)


# The shape of a record's ballot line, by the format: a ballot of 4·n tokens, then a proof of
# four scalars a choice and the sum (version 1) or eleven tokens each (version 2).
@pytest.mark.parametrize("options, version, tokens", [
    (1, 1, (4, 8)), (4, 1, (16, 20)), (1, 2, (4, 22)), (4, 2, (16, 55)),
    (100000, 2, (400000, 1100011)),
])
def test_the_library_gives_the_tokens_of_a_ballot_line(options, version, tokens):
    assert distributed_tally._line_tokens(options, version) == tokens


@pytest.mark.parametrize("options, version", [(0, 1), (100001, 2), (4, 0), (4, 3)])
def test_the_library_refuses_a_ballot_line_of_no_record(options, version):
    with pytest.raises(ectally.ArgumentError):
        distributed_tally._line_tokens(options, version)
