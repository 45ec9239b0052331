"""A verifiable election from Python: the proving calls, their verifiers, the ballot code, a
larger search bound, and the verifier of a whole record written to a folder."""

import os
import re

import pytest

import ectally

OPTIONS = 3


@pytest.fixture(scope="module")
def proved():
    """Two trustees and four voters, every step with its proof, written as an election record."""
    params = ectally.param(11)
    trustees = [ectally.keygen_proved(params) for _ in range(2)]
    lines = [share.public for share, _ in trustees]
    key_proofs = [proof for _, proof in trustees]
    joint_key = ectally.combpk_checked(params, lines, key_proofs)
    choices = [1, 3, 3, 0]
    ballots = [ectally.enc_proved(params, joint_key, choice, OPTIONS) for choice in choices]
    aggregate = ectally.addec([ballot for ballot, _ in ballots], OPTIONS)
    partials = [ectally.dec_proved(params, joint_key, share, aggregate, OPTIONS)
                for share, _ in trustees]
    counts = ectally.tally(params, aggregate, [partial for partial, _ in partials], OPTIONS)
    return dict(params=params, trustees=trustees, lines=lines, key_proofs=key_proofs,
                joint_key=joint_key, ballots=ballots, aggregate=aggregate, partials=partials,
                counts=counts)


def write_record(folder, e, ballots=None):
    files = {"params": e["params"], "option-count": str(OPTIONS), "joint-key": e["joint_key"],
             "aggregate": e["aggregate"], "tally": " ".join(map(str, e["counts"])),
             "ballots": "\n".join(f"{b} {p}" for b, p in (ballots or e["ballots"]))}
    for k, ((share, key_proof), (partial, partial_proof)) in enumerate(
            zip(e["trustees"], e["partials"]), 1):
        files[f"trustee-{k}.public"] = share.public
        files[f"trustee-{k}.key-proof"] = key_proof
        files[f"trustee-{k}.partial"] = partial
        files[f"trustee-{k}.partial-proof"] = partial_proof
    for name, text in files.items():
        (folder / name).write_text(text + "\n")
    return folder


def test_the_proved_election_counts_and_every_proof_holds(proved):
    assert proved["counts"] == [1, 0, 2]
    for (share, proof) in proved["trustees"]:
        ectally.verify_key(proved["params"], share, proof)
    for ballot, proof in proved["ballots"]:
        ectally.verify_ballot(proved["params"], proved["joint_key"], ballot, proof, OPTIONS)
    for (share, _), (partial, proof) in zip(proved["trustees"], proved["partials"]):
        ectally.verify_partial(proved["params"], proved["joint_key"], share, proved["aggregate"],
                               partial, proof, OPTIONS)


def flipped(text):
    """The text with the parity of its first point turned over."""
    tokens = text.split(" ")
    tokens[1] = "1" if tokens[1] == "0" else "0"
    return " ".join(tokens)


def test_a_proof_moved_or_a_token_flipped_does_not_hold(proved):
    (ballot, proof), (other_ballot, _) = proved["ballots"][0], proved["ballots"][1]
    cases = [
        lambda: ectally.verify_ballot(proved["params"], proved["joint_key"], other_ballot, proof,
                                      OPTIONS),
        lambda: ectally.verify_ballot(proved["params"], proved["joint_key"], flipped(ballot),
                                      proof, OPTIONS),
        lambda: ectally.verify_key(proved["params"], proved["lines"][1], proved["key_proofs"][0]),
        lambda: ectally.combpk_checked(proved["params"], proved["lines"],
                                       list(reversed(proved["key_proofs"]))),
        lambda: ectally.verify_partial(proved["params"], proved["joint_key"], proved["lines"][1],
                                       proved["aggregate"], proved["partials"][0][0],
                                       proved["partials"][0][1], OPTIONS),
    ]
    for case in cases:
        with pytest.raises(ectally.ProofError) as caught:
            case()
        assert caught.value.status == ectally.Status.PROOF


def test_the_ballot_code_is_the_sha256_of_the_record_line(proved):
    import hashlib
    ballot, proof = proved["ballots"][2]
    code = ectally.ballot_code(ballot, proof)
    assert re.fullmatch(r"[0-9a-f]{64}", code)
    assert code == hashlib.sha256(f"{ballot} {proof}".encode()).hexdigest()


def test_an_honest_record_verifies_and_a_repeated_ballot_does_not(proved, tmp_path):
    honest = tmp_path / "honest"
    honest.mkdir()
    report = ectally.verify(write_record(honest, proved))
    assert "ballot proofs: 4 ballots of 3 options, every proof holds" in report
    assert report.rstrip().endswith("the record verifies: every check holds")
    repeated = tmp_path / "repeated"
    repeated.mkdir()
    write_record(repeated, proved, ballots=proved["ballots"] + [proved["ballots"][0]])
    with pytest.raises(ectally.ProofError) as caught:
        ectally.verify(repeated)
    assert "no ballot twice" in caught.value.report
    assert "ballots" in str(caught.value)


def test_a_folder_that_cannot_be_opened_is_an_os_error_not_a_verdict(proved, tmp_path):
    with pytest.raises(FileNotFoundError) as caught:
        ectally.verify(tmp_path / "nothing")
    assert caught.value.filename == str(tmp_path / "nothing")
    (tmp_path / "file").write_text("")
    with pytest.raises(NotADirectoryError):
        ectally.verify(tmp_path / "file")


def test_cloned_trustees_and_special_files_do_not_verify(proved, tmp_path):
    cloned = dict(proved, trustees=[proved["trustees"][0]] * 2,
                  partials=[proved["partials"][0]] * 2)
    write_record(tmp_path, cloned)
    with pytest.raises(ectally.ProofError) as caught:
        ectally.verify(tmp_path)
    assert ("trustee-2.public line 1: the same public line as trustee-1.public"
            in caught.value.report)
    (tmp_path / "joint-key").unlink()
    with pytest.raises(ectally.ProofError) as caught:
        ectally.verify(tmp_path)
    assert "FAIL  joint key: joint-key: cannot be read: No such file or directory" in (
        caught.value.report)
    assert "FAIL  partial proofs: not checked: joint-key failed" in caught.value.report
    (tmp_path / "ballots").unlink()
    os.mkfifo(tmp_path / "ballots")
    (tmp_path / "joint-key").write_text(proved["joint_key"] + "\n")
    with pytest.raises(ectally.ProofError) as caught:
        ectally.verify(tmp_path)
    assert "FAIL  ballot proofs: ballots: not a regular file but a FIFO" in caught.value.report


def test_counts_past_100000_are_found_with_a_larger_bound(proved):
    # With one trustee's partial decryption of several, no option's sum is a small multiple
    # of g: the bound is reached and said so, with every count kept.
    one = proved["partials"][0][0]
    with pytest.raises(ectally.CountNotFoundError) as caught:
        ectally.tally(proved["params"], proved["aggregate"], one, OPTIONS, bound=1000)
    assert caught.value.counts == [1000, 1000, 1000]
    with pytest.raises(ectally.ArgumentError):
        ectally.tally(proved["params"], proved["aggregate"], one, OPTIONS,
                      bound=ectally.MAX_SEARCH_BOUND + 1)
