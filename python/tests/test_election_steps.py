"""ectally.Election and python3 -m ectally: a whole election on its record folder, step by
step, through the library's own steps, and the refusals of steps out of order."""

import os
import stat
import subprocess
import sys

import pytest

import ectally
from conftest import seeded_random


def _trustees(election, folder, count):
    secrets = [folder / f"secret-{k}" for k in range(1, count + 1)]
    for k, secret in enumerate(secrets, 1):
        election.keygen(k, secret)
    return secrets


def test_a_whole_election_verifies_and_counts_every_choice(tmp_path):
    random = seeded_random("election steps")
    election = ectally.Election(tmp_path / "record")
    election.new(5, label="Board")
    secrets = _trustees(election, tmp_path, 3)
    assert "3 trustees" in election.open()
    choices = [random.randint(1, 5) for _ in range(12)]
    lines, codes = zip(*(election.vote(choice) for choice in choices))
    assert election.add_ballots(list(lines[:6])) == [(True, code) for code in codes[:6]]
    assert [election.add_ballot(line) for line in lines[6:]] == list(codes[6:])
    assert election.find(codes[4]) == "ballots line 5"
    assert "12 ballots" in election.close()
    for k, secret in enumerate(secrets, 1):
        election.decrypt(k, secret)
    assert election.tally() == [choices.count(option) for option in range(1, 6)]
    assert "the record is complete" in election.status()
    assert "every check holds" in ectally.verify(election.folder)


def test_steps_out_of_order_or_twice_are_refused(tmp_path):
    election = ectally.Election(tmp_path / "record")
    election.new(2)
    with pytest.raises(ectally.StepError, match="no trustee has made a key"):
        election.open()
    secrets = _trustees(election, tmp_path, 1)
    with pytest.raises(ectally.StepError, match="not open yet"):
        election.vote(1)
    election.open()
    with pytest.raises(ectally.StepError, match="open already"):
        election.open()
    line, code = election.vote(2)
    election.add_ballot(line)
    # The same line again is in the box already: its code, nothing written.
    assert election.add_ballot(line) == code
    outcomes = election.add_ballots([line, "AAAA"])
    assert outcomes[0] == (True, code)
    assert not outcomes[1][0] and "1 token" in outcomes[1][1]
    with pytest.raises(ectally.StepError, match="still open"):
        election.decrypt(1, secrets[0])
    election.close()
    with pytest.raises(ectally.StepError, match="closed"):
        election.add_ballot(line)
    with pytest.raises(ectally.StepError, match="has not decrypted"):
        election.tally()


def test_secret_files_are_the_trustees_alone(tmp_path):
    election = ectally.Election(tmp_path / "record")
    election.new(2)
    (secret,) = _trustees(election, tmp_path, 1)
    assert stat.S_IMODE(os.stat(secret).st_mode) == 0o600
    with pytest.raises(ectally.ArgumentError, match="never overwritten"):
        election.keygen(2, secret)
    election.open()
    election.add_ballot(election.vote(1)[0])
    election.close()
    os.chmod(secret, 0o640)
    with pytest.raises(ectally.ReadError, match="others may read"):
        election.decrypt(1, secret)
    os.chmod(secret, 0o600)
    election.decrypt(1, secret)


def test_python_m_ectally_runs_the_command_words(tmp_path):
    def run(*words, stdin=""):
        return subprocess.run([sys.executable, "-m", "ectally", *map(str, words)], input=stdin,
                              capture_output=True, text=True, check=False)

    record = tmp_path / "record"
    assert run("election", "new", record, "--options", "2").returncode == 0
    assert run("trustee", "keygen", record, 1, "--secret", tmp_path / "s1").returncode == 0
    assert run("election", "open", record).returncode == 0
    vote = run("vote", record, stdin="2\n")
    assert vote.returncode == 0 and vote.stderr.startswith("ballot code: ")
    added = run("ballot-box", "add", record, "-", stdin=vote.stdout)
    assert added.returncode == 0 and added.stdout.strip() == vote.stderr.split()[-1]
    again = run("ballot-box", "add", record, "-", stdin=vote.stdout)
    assert again.returncode == 0 and again.stdout == added.stdout
    assert run("election", "close", record).returncode == 0
    assert run("trustee", "decrypt", record, 1, "--secret", tmp_path / "s1").returncode == 0
    assert run("election", "tally", record).stdout == "0 1\n"
    assert run("verify", record).returncode == 0
    refused = run("election", "tally", record)
    assert refused.returncode == 2 and refused.stderr.count("\n") == 1
    assert run("election", "new", record).returncode == 1  # no --options


def test_an_election_of_a_declared_trustee_count_opens_only_with_every_key(tmp_path):
    election = ectally.Election(tmp_path / "record")
    election.new(2, trustees=3)
    assert (tmp_path / "record" / "trustee-count").read_text() == "3\n"
    election.keygen(1, tmp_path / "s1")
    election.keygen(2, tmp_path / "s2")
    with pytest.raises(ectally.Error, match="trustees 1 to 3"):
        election.keygen(4, tmp_path / "s4")
    with pytest.raises(ectally.StepError, match="2 trustees have made a key of the 3 the "
                       "election has \\(trustee-count\\): trustee 3 must run"):
        election.open()
    status = election.status()
    assert "trustees: 2 keys published of 3\n" in status
    assert "one lost, the election can never be counted" in status
    election.keygen(3, tmp_path / "s3")
    assert "3 trustees" in election.open()
    # Open, not yet counted: the record does not verify, but its trustee count holds.
    with pytest.raises(ectally.ProofError) as failure:
        ectally.verify(election.folder)
    assert "ok    trustee count: the keys of all 3 trustees it declares" in failure.value.report


# Every path argument of every call, with a NUL in it: the library would open the path cut at
# the NUL (Election("rec\0junk") would make "rec"), so each is refused before any call.
_NUL_PATHS = [
    ("the record folder", lambda folder, secret: ectally.Election(folder + "\0junk"), "folder"),
    ("the folder as bytes", lambda folder, secret: ectally.Election(os.fsencode(folder) + b"\0"),
     "folder"),
    ("the folder of verify", lambda folder, secret: ectally.verify(folder + "\0junk"), "folder"),
] + [
    (f"the secret file of {step}",
     lambda folder, secret, step=step: getattr(ectally.Election(folder), step)(1, secret + "\0x"),
     "secret_file")
    for step in ("keygen", "decrypt", "commit", "reveal", "shares", "check_shares", "answer")
]


@pytest.mark.parametrize("call, name", [case[1:] for case in _NUL_PATHS],
                         ids=[case[0] for case in _NUL_PATHS])
def test_a_path_with_a_nul_is_refused_before_the_library_cuts_it(tmp_path, call, name):
    folder = str(tmp_path / "record")
    ectally.Election(folder).new(2, trustees=2, threshold=1)
    with pytest.raises(ectally.InputFormatError, match=f"^{name}: character \\d+ is NUL"):
        call(folder, str(tmp_path / "secret"))
    assert sorted(os.listdir(tmp_path)) == ["record"]


def _command_line():
    """The build's ectally beside the library the tests load."""
    found = os.path.join(os.path.dirname(os.environ["ECTALLY_LIBRARY"]), "ectally")
    if not os.access(found, os.X_OK):
        pytest.skip("no ectally executable beside the library")
    return found


@pytest.fixture(scope="module")
def open_record(tmp_path_factory):
    folder = tmp_path_factory.mktemp("typed")
    election = ectally.Election(folder / "record")
    election.new(2)
    election.keygen(1, folder / "secret-1")
    election.open()
    return folder / "record"


# What a voter may type that is no choice: each is refused by python3 -m ectally with the
# command line's own report, byte for byte, and no ballot is made.
@pytest.mark.parametrize("typed", [b" 2\n", b"02\n", b"2\n\n", b"2\nmore\n", b"3\n", b"0\n",
                                   b"", b"two\n", b"1" * 40])
def test_python_m_ectally_reads_the_choice_as_the_command_line_does(open_record, typed):
    def run(*command):
        return subprocess.run([*command, "vote", str(open_record)], input=typed,
                              capture_output=True, check=False)

    package = run(sys.executable, "-m", "ectally")
    command_line = run(_command_line())
    assert command_line.returncode == 2 and command_line.stdout == b""
    assert (package.returncode, package.stdout, package.stderr) == (
        command_line.returncode, command_line.stdout, command_line.stderr)


def test_python_m_ectally_takes_a_typed_choice_as_the_command_line_does(open_record):
    for typed in (b"1", b"2\n", b"2\r\n"):
        vote = subprocess.run([sys.executable, "-m", "ectally", "vote", str(open_record)],
                              input=typed, capture_output=True, check=False)
        assert vote.returncode == 0 and vote.stderr.startswith(b"ballot code: ")
        found = ectally.Election(open_record).add_ballot(vote.stdout.decode())
        assert vote.stderr == f"ballot code: {found}\n".encode()


def test_python_m_ectally_refuses_each_line_of_a_file_as_the_command_line_does(open_record,
                                                                               tmp_path):
    line, code = ectally.Election(open_record).vote(1)
    lines = tmp_path / "lines"
    lines.write_bytes(line.encode() + b"\n\xff\n" + line.encode()[:-3] + b"\r\n")

    def run(*command):
        return subprocess.run([*command, "ballot-box", "add", str(open_record), str(lines)],
                              capture_output=True, check=False)

    package = run(sys.executable, "-m", "ectally")
    command_line = run(_command_line())
    assert package.returncode == command_line.returncode == 2
    assert package.stdout == command_line.stdout == f"{code}\n".encode()
    refusals = [text for text in command_line.stderr.splitlines() if b" line " in text]
    assert len(refusals) == 2 and package.stderr.splitlines() == refusals


def test_an_audited_ballot_is_published_with_its_opening_and_never_cast(tmp_path):
    election = ectally.Election(tmp_path / "record")
    election.new(3)
    _trustees(election, tmp_path, 1)
    election.open()
    record = tmp_path / "record"
    params, key, eid = ((record / name).read_text().strip()
                        for name in ("params", "joint-key", "election-id"))

    def made(choice):
        return ectally.enc_audited(params, key, choice, 3, election_id=eid)

    audited, cast, other = made(3), made(2), made(1)
    election.add_ballot(cast.line)
    # The audit text of another ballot of the same choice does not open this one.
    stolen = made(1)
    for name, line, error, says in [
        ("cast already", f"{cast.line} {cast.audit}", ectally.InvalidArtifactError,
         "^the same ballot as ballots line 1: the ballot was cast, and a cast ballot is never "
         "audited$"),
        ("an opening of another ballot", f"{other.line} {stolen.audit}", ectally.ProofError,
         "audit text: option"),
        ("no audit text", other.line, ectally.InvalidArtifactError, ""),
    ]:
        with pytest.raises(error, match=says):
            election.audit(line)
        assert not (record / "audited").exists(), name
    assert election.audit(f"{audited.line} {audited.audit}\n") == 3
    assert (record / "audited").read_text() == f"{audited.line} {audited.audit}\n"
    with pytest.raises(ectally.InvalidArtifactError, match="the same ballot as audited line 1"):
        election.add_ballot(audited.line)
    assert (record / "ballots").read_text() == f"{cast.line}\n"
