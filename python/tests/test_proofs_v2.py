"""Version 2 of the proofs from Python: the keyword arguments election_id= and trustee= make
and check proofs that name the election and the trustee."""

import re

import pytest

import ectally

OPTIONS = 3


@pytest.fixture(scope="module")
def proved():
    params = ectally.param(11)
    election_id = ectally.election_id()
    trustees = [ectally.keygen_proved(params, election_id=election_id, trustee=k)
                for k in (1, 2)]
    lines = [share.public for share, _ in trustees]
    key_proofs = [proof for _, proof in trustees]
    joint_key = ectally.combpk_checked(params, lines, key_proofs, election_id=election_id)
    ballots = [ectally.enc_proved(params, joint_key, choice, OPTIONS, election_id=election_id)
               for choice in (1, 3, 3, 0)]
    aggregate = ectally.addec([ballot for ballot, _ in ballots], OPTIONS)
    partials = [ectally.dec_proved(params, joint_key, share, aggregate, OPTIONS,
                                   election_id=election_id, trustee=k)
                for k, (share, _) in enumerate(trustees, 1)]
    return dict(params=params, election_id=election_id, trustees=trustees, lines=lines,
                key_proofs=key_proofs, joint_key=joint_key, ballots=ballots,
                aggregate=aggregate, partials=partials)


def test_election_ids_are_fresh_lower_case_hex():
    ids = {ectally.election_id() for _ in range(3)}
    assert len(ids) == 3
    assert all(re.fullmatch("[0-9a-f]{64}", i) for i in ids)


def test_every_step_verifies_in_its_election_and_as_its_trustee(proved):
    e = proved
    eid = e["election_id"]
    assert e["joint_key"] == ectally.combpk(e["params"], e["lines"])
    for k, (share, proof) in enumerate(e["trustees"], 1):
        ectally.verify_key(e["params"], share, proof, election_id=eid, trustee=k)
    for ballot, proof in e["ballots"]:
        ectally.verify_ballot(e["params"], e["joint_key"], ballot, proof, OPTIONS,
                              election_id=eid)
    for k, ((share, _), (partial, proof)) in enumerate(zip(e["trustees"], e["partials"]), 1):
        ectally.verify_partial(e["params"], e["joint_key"], share, e["aggregate"], partial, proof,
                               OPTIONS, election_id=eid, trustee=k)
    counts = ectally.tally(e["params"], e["aggregate"], [p for p, _ in e["partials"]], OPTIONS)
    assert counts == [1, 0, 2]


@pytest.mark.parametrize("where", ["another election", "another trustee", "version 1"])
def test_a_proof_moved_elsewhere_fails(proved, where):
    e = proved
    eid = ectally.election_id() if where == "another election" else e["election_id"]
    share, proof = e["trustees"][0]
    ballot, ballot_proof = e["ballots"][0]
    partial, partial_proof = e["partials"][0]
    trustee = 2 if where == "another trustee" else 1
    if where == "version 1":
        with pytest.raises(ectally.ProofError):
            ectally.verify_key(e["params"], share, proof)
        with pytest.raises(ectally.InvalidArtifactError):
            ectally.verify_ballot(e["params"], e["joint_key"], ballot, ballot_proof, OPTIONS)
        return
    with pytest.raises(ectally.ProofError):
        ectally.verify_key(e["params"], share, proof, election_id=eid, trustee=trustee)
    with pytest.raises(ectally.ProofError):
        ectally.verify_partial(e["params"], e["joint_key"], share, e["aggregate"], partial,
                               partial_proof, OPTIONS, election_id=eid, trustee=trustee)
    if where == "another election":
        with pytest.raises(ectally.ProofError):
            ectally.verify_ballot(e["params"], e["joint_key"], ballot, ballot_proof, OPTIONS,
                                  election_id=eid)


def test_election_id_and_trustee_come_together(proved):
    with pytest.raises(TypeError, match="election_id and trustee"):
        ectally.keygen_proved(proved["params"], election_id=proved["election_id"])
    with pytest.raises(TypeError, match="election_id and trustee"):
        ectally.verify_key(proved["params"], *proved["trustees"][0], trustee=1)
    with pytest.raises(ectally.InvalidArtifactError, match="election_id"):
        ectally.keygen_proved(proved["params"], election_id="ABC", trustee=1)


def write_record(folder, e, ballots=None):
    files = {"version": "ectally-record-2", "election-id": e["election_id"],
             "params": e["params"], "option-count": str(OPTIONS), "joint-key": e["joint_key"],
             "aggregate": e["aggregate"],
             "ballots": "\n".join(f"{b} {p}" for b, p in (ballots or e["ballots"]))}
    counts = ectally.tally(e["params"], e["aggregate"], [p for p, _ in e["partials"]], OPTIONS)
    files["tally"] = " ".join(map(str, counts))
    for k, ((share, key_proof), (partial, partial_proof)) in enumerate(
            zip(e["trustees"], e["partials"]), 1):
        files[f"trustee-{k}.public"] = share.public
        files[f"trustee-{k}.key-proof"] = key_proof
        files[f"trustee-{k}.partial"] = partial
        files[f"trustee-{k}.partial-proof"] = partial_proof
    for name, text in files.items():
        (folder / name).write_text(text + "\n")


def test_a_version_2_record_verifies_and_a_replayed_ballot_fails(proved, tmp_path):
    write_record(tmp_path, proved)
    report = ectally.verify(tmp_path)
    assert report.startswith(f"ok    election: record version 2, election {proved['election_id']}")
    assert report.endswith("the record verifies: every check holds\n")

    # The same voter's ballot made for another election with the same keys.
    other = ectally.enc_proved(proved["params"], proved["joint_key"], 1, OPTIONS,
                               election_id=ectally.election_id())
    replayed = tmp_path / "replayed"
    replayed.mkdir()
    write_record(replayed, proved, ballots=proved["ballots"][:-1] + [other])
    with pytest.raises(ectally.ProofError) as failure:
        ectally.verify(replayed)
    assert "ballots line 4: option 1: the proof that it encrypts 0 or 1 fails" in \
        failure.value.report
