"""ectally.Election for an election that any t of its n trustees decrypt: the dealing's
steps, any t trustees counting the same tally, a complaint answered, and python3 -m ectally
running the same words."""

import itertools
import os
import shutil
import stat
import subprocess
import sys

import pytest

import ectally
from conftest import seeded_random

_DEALING = ("commit", "reveal", "shares", "check_shares", "answer")


def _dealt(folder, trustees, threshold, options=3):
    election = ectally.Election(folder / "record")
    election.new(options, trustees=trustees, threshold=threshold)
    (folder / "secrets").mkdir()
    secrets = [folder / "secrets" / f"trustee-{k}" for k in range(1, trustees + 1)]
    for step in _DEALING:
        for k, secret in enumerate(secrets, 1):
            getattr(election, step)(k, secret)
    return election, secrets


def test_any_two_of_three_trustees_count_the_same_tally(tmp_path):
    random = seeded_random("threshold steps")
    (tmp_path / "closed").mkdir()
    election, _ = _dealt(tmp_path / "closed", 3, 2)
    assert "qualified trustees 1 2 3 of 3" in election.open()
    choices = [random.randint(1, 3) for _ in range(7)]
    election.add_ballots([election.vote(choice)[0] for choice in choices])
    election.close()
    expected = [choices.count(option) for option in (1, 2, 3)]
    for chosen in itertools.combinations((1, 2, 3), 2):
        copy = tmp_path / ("with-" + "-".join(map(str, chosen)))
        shutil.copytree(tmp_path / "closed", copy)
        counted = ectally.Election(copy / "record")
        for k in chosen:
            counted.decrypt(k, copy / "secrets" / f"trustee-{k}")
            assert stat.S_IMODE(os.stat(copy / "secrets" / f"trustee-{k}").st_mode) == 0o600
        assert counted.tally() == expected, chosen
        assert "the record is complete" in counted.status()
        assert "every check holds" in ectally.verify(counted.folder)
    one = tmp_path / "one"
    shutil.copytree(tmp_path / "closed", one)
    alone = ectally.Election(one / "record")
    alone.decrypt(2, one / "secrets" / "trustee-2")
    with pytest.raises(ectally.StepError, match="1 partial decryptions where the threshold is 2"):
        alone.tally()


def test_the_dealing_refuses_steps_out_of_order(tmp_path):
    election = ectally.Election(tmp_path / "record")
    with pytest.raises(ectally.Error, match="threshold goes with trustees"):
        election.new(2, threshold=2)
    election.new(2, trustees=3, threshold=2)
    election.commit(1, tmp_path / "s1")
    with pytest.raises(ectally.StepError, match="trustee 2 has not done 'commit' yet"):
        election.reveal(1, tmp_path / "s1")
    with pytest.raises(ectally.StepError, match="trustee 1 has committed already"):
        election.commit(1, tmp_path / "s9")
    with pytest.raises(ectally.StepError,
                       match=r"its trustees run the commit step \(ectally_threshold_commit\)"):
        election.keygen(2, tmp_path / "s2")
    assert "next: the commit step of trustee 2 (ectally_threshold_commit)\n" in election.status()


def test_python_m_ectally_runs_a_threshold_election(tmp_path):
    def run(*words, given=""):
        done = subprocess.run([sys.executable, "-m", "ectally", *map(str, words)], input=given,
                              capture_output=True, text=True, check=False)
        assert done.returncode == 0, done.stderr
        return done.stdout

    record = tmp_path / "record"
    assert "any 2 of 3" in run("election", "new", record, "--options", "2", "--trustees", "3",
                               "--threshold", "2")
    for step in ("commit", "reveal", "shares", "check-shares", "answer"):
        for k in (1, 2, 3):
            run("trustee", step, record, k, "--secret", tmp_path / f"s{k}")
    run("election", "open", record)
    ballots = tmp_path / "ballots"
    ballots.write_text("".join(run("vote", record, given=choice + "\n") for choice in "122"))
    run("ballot-box", "add", record, ballots)
    run("election", "close", record)
    for k in (3, 1):
        run("trustee", "decrypt", record, k, "--secret", tmp_path / f"s{k}")
    assert run("election", "tally", record) == "1 2\n"


def test_check_shares_waits_for_every_share_unless_the_round_is_over(tmp_path):
    election = ectally.Election(tmp_path / "record")
    election.new(2, trustees=3, threshold=2)
    secrets = [tmp_path / f"s{k}" for k in (1, 2, 3)]
    for step in ("commit", "reveal"):
        for k, secret in enumerate(secrets, 1):
            getattr(election, step)(k, secret)
    election.shares(1, secrets[0])
    election.shares(2, secrets[1])
    with pytest.raises(ectally.StepError, match=r"missing: trustee-3\.share-for-2$"):
        election.check_shares(2, secrets[1])
    assert not (tmp_path / "record" / "trustee-2.complaint-3").exists()
    assert "against trustee 3" in election.check_shares(2, secrets[1], complain_missing=True)
    assert (tmp_path / "record" / "trustee-2.complaint-3").read_text() == "missing\n"


def test_open_waits_for_every_round_of_the_dealing_unless_it_is_closed(tmp_path):
    election = ectally.Election(tmp_path / "record")
    election.new(3, trustees=5, threshold=3)
    secrets = [tmp_path / f"s{k}" for k in range(1, 6)]
    for step in ("commit", "reveal", "shares"):
        for k, secret in enumerate(secrets, 1):
            getattr(election, step)(k, secret)
    election.check_shares(1, secrets[0])
    with pytest.raises(ectally.StepError,
                       match=r"trustee 2 3 4 5 must run the check-shares step "
                             r"\(ectally_threshold_check_shares\)"):
        election.open()
    assert "shares checked: trustee 1; not yet: trustee 2 3 4 5\n" in election.status()
    election.check_shares(2, secrets[1])
    election.check_shares(3, secrets[2])
    opened = election.open(close_dealing=True)
    assert "qualified trustees 1 2 3 of 5" in opened
    assert "left out, their round of the dealing not done: trustee 4 5" in opened
