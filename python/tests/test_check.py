"""check(): every artifact the writers produce is accepted, tampered ones are refused."""

import string

import pytest

import ectally

from conftest import OPTIONS

# BN254's field prime from the curve's parameter u, worked out here with Python's integers.
U = -(2**62 + 2**55 + 1)
P = 36 * U**4 + 36 * U**3 + 24 * U**2 + 6 * U + 1
ALPHABET = string.ascii_uppercase + string.ascii_lowercase + string.digits + "+/"


def radix64(number):
    """The canonical radix-64 token: big-endian digits, "A"-padded to a multiple of four."""
    digits = ""
    while number:
        number, digit = divmod(number, 64)
        digits = ALPHABET[digit] + digits
    return digits.rjust(max(4, -(-len(digits) // 4) * 4), "A")


def on_curve(x):
    """Whether y^2 = x^3 + 2 has a solution mod p (Euler's criterion)."""
    return pow((x**3 + 2) % P, (P - 1) // 2, P) == 1


def test_the_hand_made_field_values_are_what_they_seem():
    assert radix64(3) == "AAAD" and radix64(64**4) == "AAABAAAA"
    assert on_curve(2) and not on_curve(3) and not on_curve(1)


def writer_outputs(e):
    return [
        ("params", e.params, 0),
        ("public_line", e.shares[0].public, 0),
        ("joint_key", e.joint_key, 0),
        ("ballot", e.ballots[0], OPTIONS),
        ("aggregate", e.aggregate, OPTIONS),
        ("partial", e.partials[0], OPTIONS),
        ("secret_line", e.secrets[0], 0),
    ]


@pytest.mark.parametrize("index", range(7), ids=[kind.name.lower() for kind in ectally.Artifact])
def test_every_writer_output_is_accepted(election, index):
    kind, text, count = writer_outputs(election)[index]
    assert ectally.check(kind, text, count) is None
    assert ectally.check(kind, text.encode(), count) is None


@pytest.mark.parametrize("kind", ["ballot", "BALLOT", "Ballot", ectally.Artifact.BALLOT, 4])
def test_the_kind_is_a_name_an_enum_or_a_number(election, kind):
    ectally.check(kind, election.ballots[0], OPTIONS)
    with pytest.raises(ectally.InvalidArtifactError):
        ectally.check(kind, election.aggregate, OPTIONS - 1)


def test_kind_names_take_hyphens_and_spaces(election):
    ectally.check("public-line", election.shares[0].public)
    ectally.check("joint key", election.joint_key)
    ectally.check("secret_line", election.shares[0].secret)


def test_points_made_by_hand_are_judged_by_the_curve(election):
    on, off = radix64(2), radix64(3)
    ectally.check("public_line", f"{on} 0 {on} 1 {on} 0")
    with pytest.raises(ectally.InvalidArtifactError):
        ectally.check("public_line", f"{on} 0 {off} 1 {on} 0")


def replace_token(text, index, token):
    tokens = text.split(" ")
    tokens[index] = token
    return " ".join(tokens)


# (name, kind, tampering of the election's artifacts, option count)
TAMPERED = [
    ("one option too many", "ballot", lambda e: e.ballots[0], OPTIONS + 1),
    ("a token after the last", "ballot", lambda e: e.ballots[0] + " AAAC 0", OPTIONS),
    ("a space after the last token", "ballot", lambda e: e.ballots[0] + " ", OPTIONS),
    ("two spaces between tokens", "ballot", lambda e: e.ballots[0].replace(" ", "  ", 1), OPTIONS),
    ("a line feed between tokens", "aggregate", lambda e: e.aggregate.replace(" ", "\n", 1),
     OPTIONS),
    ("parity 2", "ballot", lambda e: replace_token(e.ballots[0], 1, "2"), OPTIONS),
    ("parity 1 in the parameters", "params", lambda e: replace_token(e.params, 1, "1"), 0),
    ("an extra leading A group", "joint_key", lambda e: "AAAA" + e.joint_key, 0),
    ("a length not a multiple of four", "joint_key", lambda e: e.joint_key[1:], 0),
    ("x of no curve point", "ballot", lambda e: replace_token(e.ballots[0], 0, radix64(3)),
     OPTIONS),
    ("x equal to p", "aggregate", lambda e: replace_token(e.aggregate, 2, radix64(P)), OPTIONS),
    ("the point at infinity", "aggregate", lambda e: replace_token(e.aggregate, 0, ""), OPTIONS),
    ("a partial without its last space", "partial", lambda e: e.partials[0].rstrip(), OPTIONS),
    ("a digit outside radix 64", "public_line",
     lambda e: replace_token(e.shares[0].public, 4, "A#" + e.shares[0].public.split()[4][2:]), 0),
    ("a secret line one digit short", "secret_line", lambda e: e.secrets[0][1:], 0),
    ("a secret line with a space before it", "secret_line", lambda e: " " + e.secrets[0], 0),
    ("a public line given as a secret line", "secret_line", lambda e: e.shares[0].public, 0),
    ("a str beyond ASCII", "ballot", lambda e: e.ballots[0][:-1] + "\u00e9", OPTIONS),
    ("a NUL before extra tokens", "ballot", lambda e: (e.ballots[0] + "\0 AAAC 0").encode(),
     OPTIONS),
]


@pytest.mark.parametrize("kind, tamper, count", [case[1:] for case in TAMPERED],
                         ids=[case[0] for case in TAMPERED])
def test_tampered_artifacts_are_refused(election, kind, tamper, count):
    with pytest.raises(ectally.InvalidArtifactError) as raised:
        ectally.check(kind, tamper(election), count)
    assert raised.value.status == ectally.Status.INVALID
    assert raised.value.message
    for secret in election.secrets:
        assert secret not in raised.value.message
