"""check_manifest(): the library's reader of the election manifest, on str and bytes."""

import pytest

import ectally

MANIFEST = ("ectally-manifest-1\nlabel Z\u00fcrich 2027\ntrustees 3\nthreshold 2\n"
            "contest Mayor\nselect 1 1\noption Alice\noption Bob\noption Carol\nend\n")


def test_a_manifest_as_written_says_what_it_holds():
    said = "1 contest, 3 options; any 2 of 3 trustees decrypt; open to every voter"
    assert ectally.check_manifest(MANIFEST) == said
    assert ectally.check_manifest(MANIFEST.encode("utf-8")) == said
    assert ectally.check_manifest(bytearray(MANIFEST.encode("utf-8"))) == said


@pytest.mark.parametrize("text, message", [
    (MANIFEST.replace("threshold 2", "threshold 4"),
     "manifest line 4: threshold 4: above the 3 trustees"),
    # The bytes after a NUL are read too: the NUL is refused where it stands.
    (MANIFEST.replace("Bob", "B\0ob").encode("utf-8"),
     "manifest line 8: byte 9: the control byte 0x00 as it is; a name writes it \\x00"),
    (MANIFEST.replace("Bob", "B\ud800ob"),
     "manifest line 8: byte 9: 0xed begins no valid UTF-8 character"),
    (MANIFEST.encode("utf-8").replace(b"Bob", b"B\xfcob"),
     "manifest line 8: byte 9: 0xfc begins no valid UTF-8 character"),
    (MANIFEST.replace("\n", "\r\n", 1),
     "manifest line 1: \"ectally-manifest-1\\x0d\" where ectally-manifest-1, a manifest's first "
     "line, belongs"),
    (MANIFEST[:-1], "manifest line 10: the text ends without a line feed after this line"),
])
def test_any_other_text_is_refused_by_its_line(text, message):
    with pytest.raises(ectally.InvalidArtifactError) as raised:
        ectally.check_manifest(text)
    assert str(raised.value) == message


def test_a_text_of_another_type_is_a_type_error():
    with pytest.raises(TypeError):
        ectally.check_manifest(12)  # type: ignore[arg-type]


PARAMS = ("ABisFg/P6v48v7Rs8Cf8vaEfS6ojvHqGjnRCrC6Fhr7Q 0 "
          "ACGaFIU0qpcOmTtPa4284hIixGZtPGmWrDml8oxzA53g 0")
SPRING = ("ectally-manifest-1\nlabel Spring election 2027\ntrustees 3\nthreshold 2\n"
          "contest Mayor\nselect 1 1\noption Alice\noption Bob\noption Carol\nend\n")


def test_the_base_hash_is_the_readmes_worked_example():
    expected = "c2794e3d54476f7b83f66749fb91d52d15f924accbb77882c3dde683b7e3ab05"
    assert ectally.base_hash(PARAMS, SPRING, bytes(range(32))) == expected
    assert ectally.base_hash(PARAMS, SPRING.encode(), bytes(range(32)).hex()) == expected


@pytest.mark.parametrize("params, manifest, nonce, fault", [
    (PARAMS, SPRING, bytes(31), "nonce"),
    (PARAMS, SPRING, "00" * 31 + "0G", "nonce"),
    (PARAMS, SPRING[:-1], bytes(32), "manifest line 10"),
    (PARAMS.split(" 0 ")[0], SPRING, bytes(32), ""),
])
def test_base_hash_refuses_what_is_not_valid(params, manifest, nonce, fault):
    with pytest.raises(ectally.InvalidArtifactError) as refused:
        ectally.base_hash(params, manifest, nonce)
    assert fault in str(refused.value)
