"""Whole elections through the package, and the algebra that ties the operations together."""

import pytest

import ectally

from conftest import OPTIONS, seeded_random


def test_an_election_counts_every_choice():
    rng = seeded_random("test_an_election_counts_every_choice")
    options = rng.randint(1, 6)
    params = ectally.param(rng.randrange(-(2**31), 2**31))
    shares = [ectally.keygen(params) for _ in range(rng.randint(1, 4))]
    joint_key = ectally.combpk(params, "\n".join(share.public for share in shares))
    choices = [rng.randint(1, options) for _ in range(rng.randint(1, 30))]
    ballots = [ectally.enc(params, joint_key, choice, options) for choice in choices]
    aggregate = ectally.addec(" ".join(ballots), options)
    partials = "".join(ectally.dec(share.secret, aggregate) for share in shares)
    counts = ectally.tally(params, aggregate, partials, options)
    assert counts == [choices.count(option) for option in range(1, options + 1)]


def test_results_are_str_of_the_written_shapes(election):
    assert isinstance(election.params, str) and len(election.params.split()) == 4
    share = election.shares[0]
    assert isinstance(share, ectally.KeyShare)
    assert len(share.public.split()) == 6 and "\n" not in share.public
    assert share.secret.readonly and len(bytes(share.secret).split()) == 1
    assert len(election.joint_key.split()) == 6
    for ballot in election.ballots:
        assert isinstance(ballot, str) and len(ballot.split()) == 4 * OPTIONS
    assert len(election.partials[0].split()) == 2 * OPTIONS


def test_bytes_and_str_give_the_same_results(election):
    e = election
    as_bytes = [ballot.encode() for ballot in e.ballots]
    assert ectally.addec(as_bytes, OPTIONS) == e.aggregate
    assert ectally.addec(b" ".join(as_bytes), OPTIONS) == e.aggregate
    assert ectally.addec(bytearray(b" ".join(as_bytes)), OPTIONS) == e.aggregate
    assert ectally.dec(e.secrets[0].encode(), e.aggregate.encode()) == e.partials[0]
    publics = [share.public.encode() for share in e.shares]
    assert ectally.combpk(e.params.encode(), publics) == e.joint_key
    assert ectally.tally(e.params.encode(), e.aggregate.encode(),
                         b"".join(p.encode() for p in e.partials), OPTIONS) == e.counts
    ballot = ectally.enc(e.params.encode(), e.joint_key.encode(), 2, OPTIONS)
    assert isinstance(ballot, str)
    ectally.check("ballot", ballot, OPTIONS)


@pytest.mark.parametrize("public_lines", [
    lambda shares: [share.public for share in shares],
    lambda shares: shares,  # key shares stand for their public lines
    lambda shares: (share.public + "\n" for share in shares),
    lambda shares: " ".join(share.public for share in shares),
], ids=["list", "key shares", "generator", "one text"])
def test_combpk_takes_one_text_or_an_iterable_of_lines(election, public_lines):
    assert ectally.combpk(election.params, public_lines(election.shares)) == election.joint_key


def test_aggregates_add_up_in_any_order_and_grouping(election):
    e = election
    rng = seeded_random("test_aggregates_add_up_in_any_order_and_grouping")
    shuffled = list(e.ballots)
    rng.shuffle(shuffled)
    assert ectally.addec(shuffled, OPTIONS) == e.aggregate
    split = rng.randint(1, len(shuffled) - 1)
    parts = [ectally.addec(shuffled[:split], OPTIONS), ectally.addec(shuffled[split:], OPTIONS)]
    assert ectally.addec(parts, OPTIONS) == e.aggregate
    # Partial decryptions are joined in any order.
    assert ectally.tally(e.params, e.aggregate, e.partials[::-1], OPTIONS) == e.counts


def test_dec_takes_the_secret_line_or_the_key_share(election):
    share = election.shares[1]
    assert ectally.dec(share, election.aggregate) == ectally.dec(share.secret, election.aggregate)


def test_a_key_share_never_shows_its_secret(election):
    share = election.shares[0]
    for shown in (repr(share), str(share), f"{share}", repr([share])):
        assert election.secrets[0] not in shown
        assert share.public in shown


def test_an_option_count_below_one_is_refused(election):
    for call in (lambda: ectally.tally(election.params, election.aggregate, election.partials, 0),
                 lambda: ectally.addec(election.ballots, 0),
                 lambda: ectally.enc(election.params, election.joint_key, 1, 0)):
        with pytest.raises(ectally.ArgumentError, match="option count is below 1"):
            call()


@pytest.mark.parametrize("form", [str, lambda s: s.encode(), lambda s: bytearray(s.encode())],
                         ids=["str", "bytes", "bytearray"])
def test_the_copy_of_a_secret_handed_to_the_library_is_wiped(election, form):
    secret = election.secrets[0]
    given = form(secret)
    holder = ectally._calls._SecretText(given, "secret")
    with holder as buffer:
        assert buffer.value == secret.encode()
    assert buffer.raw == bytes(len(secret) + 1)
    if isinstance(given, bytearray):
        assert given == secret.encode()  # the caller's own buffer is left as it was
