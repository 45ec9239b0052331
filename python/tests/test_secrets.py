"""Key shares keep their secret line in a buffer that wipe() overwrites: after it, the secret's
bytes are nowhere in the process's writable memory, whichever call made or used the share."""

import ctypes
import mmap
import re

import pytest

import ectally

OPTIONS = 3
CHUNK = 1 << 20


def _address(buffer):
    view = ctypes.c_char.from_buffer(buffer)
    try:
        return ctypes.addressof(view)
    finally:
        del view


def _writable_regions():
    """(start, end) of every readable and writable mapping, read before any scanning."""
    regions = []
    with open("/proc/self/maps") as maps:
        for line in maps:
            fields = line.split()
            if not fields[1].startswith("rw") or fields[-1] in ("[vvar]", "[vsyscall]"):
                continue
            start, end = (int(part, 16) for part in fields[0].split("-"))
            regions.append((start, end))
    return regions


def _without(regions, excluded):
    """The regions with the excluded ranges cut out (the kernel may merge our own mappings
    with their neighbours)."""
    for start, end in regions:
        pieces = [(start, end)]
        for low, high in excluded:
            pieces = [part for first, last in pieces
                      for part in ((first, min(last, low)), (max(first, high), last))
                      if part[0] < part[1]]
        yield from pieces


def places_holding(needle, length):
    """The addresses in writable memory where the `length` bytes of the mapping `needle` occur,
    leaving out `needle` itself and the scan's own buffer. Memory is read through
    /proc/self/mem into a mapping of our own, so the scan makes no copy of what it looks for."""
    chunk = mmap.mmap(-1, CHUNK + length)
    excluded = [(_address(chunk), _address(chunk) + len(chunk)),
                (_address(needle), _address(needle) + len(needle))]
    found = []
    view = memoryview(chunk)
    wanted = memoryview(needle)[:length]
    try:
        with open("/proc/self/mem", "rb", buffering=0) as memory:
            for start, end in _without(_writable_regions(), excluded):
                offset = start
                while offset < end:
                    size = min(CHUNK + length - 1, end - offset)
                    try:
                        memory.seek(offset)
                        got = memory.readinto(view[:size])
                    except OSError:
                        break  # a mapping that went away or cannot be read
                    position = chunk.find(wanted, 0, got)
                    while 0 <= position < min(CHUNK, got):  # a later chunk holds the rest
                        found.append(offset + position)
                        position = chunk.find(wanted, position + 1, got)
                    offset += CHUNK
    finally:
        wanted.release()
        view.release()
        chunk.close()
    return found


def _use(share, params, joint_key, aggregate):
    """The share through every call that reads a secret line."""
    ectally.dec(share, aggregate)
    ectally.dec(share.secret, aggregate)
    ectally.dec_proved(params, joint_key, share, aggregate, OPTIONS)
    ectally.check("secret_line", share.secret)


@pytest.mark.parametrize("make", [
    lambda params: ectally.keygen(params),
    lambda params: ectally.keygen_proved(params)[0],
], ids=["keygen", "keygen_proved"])
def test_no_copy_of_a_secret_is_left_in_memory_after_wipe(make):
    params = ectally.param(5)
    share = make(params)
    joint_key = ectally.combpk(params, [share])
    aggregate = ectally.addec([ectally.enc(params, joint_key, 2, OPTIONS)], OPTIONS)
    _use(share, params, joint_key, aggregate)

    length = len(share.secret)
    needle = mmap.mmap(-1, length)
    needle[:length] = share.secret
    try:
        # The scan finds the share's own buffer while it holds the secret...
        assert _address(share._secret) in places_holding(needle, length)
        share.wipe()
        # ...and nothing once it is wiped: no str, bytes or buffer of any call kept a copy.
        left = places_holding(needle, length)
        assert not left, f"the secret line is still at {[hex(place) for place in left]}"
    finally:
        needle[:length] = bytes(length)
        needle.close()


def test_a_wiped_share_keeps_its_public_line_and_refuses_its_secret(election):
    params = election.params
    with ectally.keygen(params) as share:
        assert not share.wiped
        public = share.public
        secret = bytes(share.secret)
        assert ectally.dec(share, election.aggregate)
    assert share.wiped and share.public == public
    for use in (lambda: share.secret, lambda: ectally.dec(share, election.aggregate),
                lambda: ectally.check("secret_line", share)):
        with pytest.raises(ValueError, match="wiped"):
            use()
    share.wipe()  # twice is harmless
    shown = repr(share)
    assert public in shown and "<wiped>" in shown and secret.decode() not in shown


def test_the_secret_view_is_read_only_and_the_caller_s_buffer_is_left_alone(election):
    share = ectally.keygen(election.params)
    with pytest.raises(TypeError):
        share.secret[0] = 0
    given = bytearray(share.secret)
    copy = ectally.KeyShare(share.public, given)
    copy.wipe()
    assert given == bytes(share.secret)  # wiping a share wipes its own copy only
    share.wipe()


def test_help_names_the_package_and_exported_types():
    assert ectally.enc.__module__ == "ectally" and ectally.KeyShare.__module__ == "ectally"
    assert ectally.Text is not None and "Text" in ectally.__all__
    for name in ectally.__all__:
        value = getattr(ectally, name)
        if isinstance(value, type) or callable(value):
            assert value.__module__ == "ectally", name
    # Every type named in a public signature is a name of the package (or of typing).
    named = set()
    for name in ectally.__all__:
        annotations = getattr(getattr(ectally, name), "__annotations__", {})
        for annotation in annotations.values():
            named.update(re.findall(r"\b[A-Z]\w*", str(annotation)))
    typing_names = {"None", "Union", "Iterable", "Optional", "List", "Tuple", "Any", "PathLike"}
    assert named - typing_names - set(ectally.__all__) == set()
