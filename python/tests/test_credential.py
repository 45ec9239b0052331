"""make_credentials(): a set of codes and the sorted list of their public credentials."""
import hashlib

import pytest

import ectally

PARAMS = ("ABisFg/P6v48v7Rs8Cf8vaEfS6ojvHqGjnRCrC6Fhr7Q 0 "
          "ACGaFIU0qpcOmTtPa4284hIixGZtPGmWrDml8oxzA53g 0")
BASE_HASH = "c2794e3d54476f7b83f66749fb91d52d15f924accbb77882c3dde683b7e3ab05"
ALPHABET = set(b"0123456789ABCDEFGHJKMNPQRSTVWXYZ")


def test_a_set_holds_one_code_per_voter_and_the_sorted_list_with_its_hash():
    with ectally.make_credentials(PARAMS, BASE_HASH, 4) as made:
        assert len(made) == 4
        codes = [bytes(made.code(i)) for i in range(4)]
        assert codes[0].decode() not in repr(made)
    assert made.wiped
    for code in codes:
        assert len(code) == 34 and code[4::5] == b"------"
        assert set(code.replace(b"-", b"")) <= ALPHABET
    assert len(set(codes)) == 4
    lines = made.credentials.split("\n")
    assert lines[-1] == "" and len(lines) == 5 and lines[:-1] == sorted(lines[:-1])
    assert made.list_hash == hashlib.sha256(made.credentials.encode()).hexdigest()
    with pytest.raises(ValueError):
        made.code(0)


@pytest.mark.parametrize("params, base_hash, voters, error, message", [
    (PARAMS, BASE_HASH, 0, ectally.ArgumentError, "credentials_make: 0 voters"),
    (PARAMS, BASE_HASH, -1, ectally.ArgumentError, "credentials_make: -1 voters"),
    (PARAMS, BASE_HASH.upper(), 1, ectally.InvalidArtifactError, "credentials_make: base_hash"),
    (PARAMS[:40], BASE_HASH, 1, ectally.InvalidArtifactError, ""),
])
def test_what_cannot_make_a_set_is_refused(params, base_hash, voters, error, message):
    with pytest.raises(error) as raised:
        ectally.make_credentials(params, base_hash, voters)
    assert str(raised.value).startswith(message)
