"""The ballot audit from Python: a ballot opened by its audit text, and every way an audit
text or a ballot can fail to match."""

import pytest

import ectally

OPTIONS = 4


@pytest.fixture(scope="module")
def election():
    params = ectally.param(5)
    share = ectally.keygen(params)
    joint_key = ectally.combpk(params, share.public)
    return params, joint_key


def test_a_version_2_ballot_opens_under_its_election_id_only(election):
    params, joint_key = election
    election_id, other_id = ectally.election_id(), ectally.election_id()
    made = ectally.enc_audited(params, joint_key, 3, OPTIONS, election_id=election_id)
    ectally.verify_ballot(params, joint_key, made.ballot, made.proof, OPTIONS,
                          election_id=election_id)
    assert ectally.audit(params, joint_key, made.line, made.audit, OPTIONS,
                         election_id=election_id) == 3
    with pytest.raises(ectally.ProofError):
        ectally.audit(params, joint_key, made.line, made.audit, OPTIONS, election_id=other_id)
    # Read as version 1, a version-2 proof has the wrong number of tokens.
    with pytest.raises(ectally.InvalidArtifactError, match="tokens where"):
        ectally.audit(params, joint_key, made.line, made.audit, OPTIONS)
    with pytest.raises(ectally.InvalidArtifactError, match="election_id"):
        ectally.enc_audited(params, joint_key, 1, OPTIONS, election_id="ABC")


@pytest.mark.parametrize("choice, opens_to", [(1, 1), (4, 4), (0, 0), (5, 0), (-3, 0)])
def test_an_audited_ballot_opens_to_its_choice(election, choice, opens_to):
    params, joint_key = election
    made = ectally.enc_audited(params, joint_key, choice, OPTIONS)
    ectally.verify_ballot(params, joint_key, made.ballot, made.proof, OPTIONS)
    assert ectally.audit(params, joint_key, made.line, made.audit, OPTIONS) == opens_to
    assert made.audit.split(" ")[0] == str(opens_to)
    assert len(made.audit.split(" ")) == 1 + OPTIONS
    assert made.audit not in repr(made)


def test_an_audit_text_that_claims_another_choice_or_other_randomness_fails(election):
    params, joint_key = election
    made = ectally.enc_audited(params, joint_key, 2, OPTIONS)
    other = ectally.enc_audited(params, joint_key, 2, OPTIONS)
    choice, *rs = made.audit.split(" ")
    lies = {
        "another choice": " ".join(["3", *rs]),
        "no choice": " ".join(["0", *rs]),
        "two r swapped": " ".join([choice, rs[1], rs[0], *rs[2:]]),
        "another ballot's r": other.audit,
    }
    for name, lie in lies.items():
        with pytest.raises(ectally.ProofError, match="audit text: option"):
            ectally.audit(params, joint_key, made.line, lie, OPTIONS)
        assert name


def test_a_ballot_whose_proof_fails_is_refused_before_its_opening(election):
    params, joint_key = election
    made = ectally.enc_audited(params, joint_key, 1, OPTIONS)
    other = ectally.enc_audited(params, joint_key, 1, OPTIONS)
    with pytest.raises(ectally.ProofError, match="option"):
        ectally.audit(params, joint_key, f"{made.ballot} {other.proof}", made.audit, OPTIONS)


@pytest.mark.parametrize("audit_text, problem", [
    ("01 A A A A", "leading zeros"),
    ("9 A A A A", "above the option count"),
    ("x A A A A", "no decimal number"),
    ("1 A A A", "tokens where"),
])
def test_an_audit_text_no_writer_produces_is_refused_by_token(election, audit_text, problem):
    params, joint_key = election
    made = ectally.enc_audited(params, joint_key, 1, OPTIONS)
    with pytest.raises(ectally.InvalidArtifactError, match=problem):
        ectally.audit(params, joint_key, made.line, audit_text, OPTIONS)
