"""A verifiable election from Python: the proving calls, their verifiers, the ballot code, a
larger search bound, and the verifier of a whole record written to a folder."""

import json
import os
import re
import subprocess
import sys
import textwrap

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


# The entropy source fails in a child (see test_errors.py). Each call with what it must give:
# the calls that draw nothing succeed without an entropy source, those that draw raise
# EntropyError.
WITHOUT_ENTROPY = textwrap.dedent("""
    import json, sys
    import ectally
    e = json.load(sys.stdin)
    options = e["options"]
    public_lines = [public for public, _ in e["trustees"]]
    key_proofs = [proof for _, proof in e["trustees"]]
    ballots = [ballot for ballot, _ in e["ballots"]]
    partials = [partial for partial, _ in e["partials"]]
    secret = e["secret"]
    calls = [
        ("combpk", lambda: ectally.combpk(e["params"], public_lines)),
        ("combpk_checked", lambda: ectally.combpk_checked(e["params"], public_lines, key_proofs)),
        ("addec", lambda: ectally.addec(ballots, options)),
        ("dec", lambda: ectally.dec(secret, e["aggregate"])),
        ("tally", lambda: ectally.tally(e["params"], e["aggregate"], partials, options)),
        ("check", lambda: ectally.check("ballot", ballots[0], options)),
        ("verify_key", lambda: ectally.verify_key(e["params"], *e["trustees"][0])),
        ("verify_ballot", lambda: ectally.verify_ballot(e["params"], e["joint_key"],
                                                        *e["ballots"][0], options)),
        ("verify_partial", lambda: ectally.verify_partial(
            e["params"], e["joint_key"], public_lines[0], e["aggregate"], *e["partials"][0],
            options)),
        ("ballot_code", lambda: ectally.ballot_code(*e["ballots"][0])),
        ("verify", lambda: ectally.verify(e["folder"])),
        ("param", lambda: ectally.param(1)),
        ("keygen", lambda: ectally.keygen(e["params"])),
        ("enc", lambda: ectally.enc(e["params"], e["joint_key"], 1, options)),
        ("keygen_proved", lambda: ectally.keygen_proved(e["params"])),
        ("enc_proved", lambda: ectally.enc_proved(e["params"], e["joint_key"], 1, options)),
        ("dec_proved", lambda: ectally.dec_proved(e["params"], e["joint_key"], secret,
                                                  e["aggregate"], options)),
    ]
    for name, call in calls:
        try:
            call()
            print(name + ": succeeded")
        except ectally.EntropyError as error:
            print(name + ": EntropyError " + error.message)
""")


@pytest.mark.skipif(not os.environ.get("ECTALLY_FAIL_ENTROPY"),
                    reason="needs the entropy failure shim (ECTALLY_FAIL_ENTROPY)")
def test_only_the_calls_that_draw_need_the_entropy_source(proved, tmp_path):
    secret = bytes(proved["trustees"][0][0].secret).decode("ascii")
    election = dict(options=OPTIONS, params=proved["params"], joint_key=proved["joint_key"],
                    aggregate=proved["aggregate"], ballots=proved["ballots"],
                    partials=proved["partials"], secret=secret,
                    trustees=[(share.public, proof) for share, proof in proved["trustees"]],
                    folder=str(write_record(tmp_path, proved)))
    environment = dict(os.environ, LD_PRELOAD=os.environ["ECTALLY_FAIL_ENTROPY"],
                       PYTHONHASHSEED="0")
    child = subprocess.run([sys.executable, "-c", WITHOUT_ENTROPY], input=json.dumps(election),
                           env=environment, capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, child.stderr
    results = dict(line.split(": ", 1) for line in child.stdout.splitlines())
    drawing = {"param", "keygen", "enc", "keygen_proved", "enc_proved", "dec_proved"}
    for name, result in results.items():
        if name in drawing:
            assert result.startswith("EntropyError") and "ntropy" in result[13:], (name, result)
        else:
            assert result == "succeeded", (name, result)

    # The plain command line seeds its generator before it reads a ballot, as it always has.
    program = os.path.join(os.path.dirname(ectally.library_path), "ectally")
    if not os.access(program, os.X_OK):
        pytest.skip(f"{program}: no ectally command line beside the library")
    plain = subprocess.run([program, "addec", proved["ballots"][0][0], str(OPTIONS)],
                           env=environment, capture_output=True, timeout=120)
    assert (plain.returncode, plain.stdout) == (2, b"")
    assert plain.stderr == (b"\nMIRACL error from routine strong_init\n"
                            b"              called from your program\nEntropy source failed\n")
