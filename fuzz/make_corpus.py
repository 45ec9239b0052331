#!/usr/bin/env python3
"""Writes the seed corpora fuzz/corpus/NAME/ from a small real election, run through the
library built in build/ (make build first). Run from the repository root."""
import ctypes
import ctypes.util
import os

lib = ctypes.CDLL("build/libectally.so")
libc = ctypes.CDLL(ctypes.util.find_library("c"))
for name in ["param", "keygen", "combpk", "enc", "addec", "dec", "tally"]:
    getattr(lib, name).restype = ctypes.c_void_p


def call(name, *args):
    pointer = getattr(lib, name)(*args)
    text = ctypes.string_at(pointer)
    libc.free(ctypes.c_void_p(pointer))
    return text


def small_int(value, low):
    return bytes([value - low])


params = call("param", 1)
shares = [call("keygen", params) for _ in range(2)]
public_lines = b"\n".join(share.split(b"\n")[0] for share in shares)
secrets = [share.split(b"\n")[1] for share in shares]
joint_key = call("combpk", params, public_lines)
ballots = [call("enc", params, joint_key, choice, 2) for choice in (1, 2, 2)]
aggregate = call("addec", b"\n".join(ballots), 2)
partials = b"".join(call("dec", secret, aggregate) for secret in secrets)

# A ballot with its proof, made by the proving call of the safe interface.
ballot_out, proof_out = ctypes.c_void_p(), ctypes.c_void_p()
lib.ectally_enc_proved(params, joint_key, 2, 2, ctypes.byref(ballot_out), ctypes.byref(proof_out),
                       None)
proved_ballot = ctypes.string_at(ballot_out.value)
ballot_proof = ctypes.string_at(proof_out.value)
lib.ectally_free(ballot_out)
lib.ectally_free(proof_out)



def proved_pair(name, *args):
    first, second = ctypes.c_void_p(), ctypes.c_void_p()
    if getattr(lib, name)(*args, ctypes.byref(first), ctypes.byref(second), None) != 0:
        raise SystemExit(f"{name} failed")
    texts = ctypes.string_at(first.value), ctypes.string_at(second.value)
    lib.ectally_free(first)
    lib.ectally_free(second)
    return texts


# A whole record of one option, two trustees and three ballots, each file with its line feed,
# in the record harness's order; then mutations of it.
record_shares = [proved_pair("ectally_keygen_proved", params) for _ in range(2)]
record_lines = b"\n".join(share.split(b"\n")[0] for share, _ in record_shares)
record_proofs = b"\n".join(proof for _, proof in record_shares)
out = ctypes.c_void_p()
lib.ectally_combpk_checked(params, record_lines, record_proofs, ctypes.byref(out), None)
record_joint = ctypes.string_at(out.value)
lib.ectally_free(out)
record_ballots = [proved_pair("ectally_enc_proved", params, record_joint, choice, 1)
                  for choice in (1, 0, 1)]
record_aggregate = call("addec", b"\n".join(ballot for ballot, _ in record_ballots), 1)
record_partials = [proved_pair("ectally_dec_proved", params, record_joint,
                               share.split(b"\n")[1], record_aggregate, 1)
                   for share, _ in record_shares]
record_tally = call("tally", params, record_aggregate,
                    b"".join(partial for partial, _ in record_partials), 1)
record = [params, b"1", record_joint,
          b"\n".join(ballot + b" " + proof for ballot, proof in record_ballots),
          record_aggregate, record_tally]
for (share, key_proof), (partial, partial_proof) in zip(record_shares, record_partials):
    record += [share.split(b"\n")[0], key_proof, partial, partial_proof]


def record_seed(files):
    return b"\0".join(text + b"\n" if text != b"\x7f" else text for text in files)


def changed(index, text):
    return [text if i == index else f for i, f in enumerate(record)]


clone = record[:10] + record[6:10]
record_seeds = [record, changed(2, b"\x7f"), changed(2, b""), changed(2, b"AAAB 0 AAAB"),
                changed(3, record[3] + b"\n" + record[3]), changed(5, b"2"),
                changed(1, b"01"), changed(4, b"\x7f"), clone, record[:8]]

# The record of a 2-of-3 election with a complaint answered, the allocation sweep's, in the
# harness's order after the 18 files of three trustees; then mutations of its dealing.
THRESHOLD_RECORD = os.path.join("tests", "fault", "record-threshold")
pairs = [(k, l) for k in (1, 2, 3) for l in (1, 2, 3) if k != l]
threshold_names = ([n for n in ("params", "option-count", "joint-key", "ballots", "aggregate",
                                "tally")]
                   + [f"trustee-{k}{s}" for k in (1, 2, 3)
                      for s in (".public", ".key-proof", ".partial", ".partial-proof")]
                   + ["version", "election-id", "label", "trustee-count", "threshold",
                      "qualified", "combined-partial"]
                   + [f"trustee-{k}{s}" for k in (1, 2, 3)
                      for s in (".commitment-hash", ".commitments", ".commitment-proofs")]
                   + [f"trustee-{k}{kind}{l}" for kind in (".share-for-", ".complaint-", ".reveal-")
                      for k, l in pairs])


def threshold_file(name):
    path = os.path.join(THRESHOLD_RECORD, name)
    if not os.path.exists(path):
        return b"\x7f"
    with open(path, "rb") as f:
        return f.read().rstrip(b"\n")


threshold_record = [threshold_file(name) for name in threshold_names]


def threshold_changed(name, text):
    return [text if n == name else f for n, f in zip(threshold_names, threshold_record)]


threshold_seeds = [
    threshold_record,
    threshold_changed("trustee-1.complaint-2", b"invalid"),
    threshold_changed("trustee-2.reveal-1", b"\x7f"),
    threshold_changed("trustee-2.reveal-1", threshold_file("trustee-3.share-for-1")),
    threshold_changed("qualified", b"1 3"),
    threshold_changed("threshold", b"3"),
    threshold_changed("trustee-3.commitments",
                      threshold_file("trustee-3.commitments").rsplit(b" ", 2)[0]),
    threshold_changed("trustee-1.share-for-3", threshold_file("trustee-1.share-for-2")),
    threshold_changed("trustee-2.commitment-hash", threshold_file("trustee-1.commitment-hash")),
]

seeds = {
    "radix64": [b"AAAB", b"AQ==", b"AB=C", secrets[0], b"A===", b"A" * 101, b" AAE=\n"],
    "point_reader": [params, ballots[0], b" 0 1abc AAAC 2"],
    "param": [b"\x00\x00\x00\x07", b"\xff\xff\xff\xff"],
    "keygen": [params, params.split(b" ")[0] + b" 0"],
    "combpk": [params + b"\0" + public_lines, params + b"\0"],
    "enc": [small_int(2, -2) + small_int(1, -2) + params + b"\0" + joint_key,
            small_int(1, -2) + small_int(5, -2) + params + b"\0"],
    "addec": [small_int(2, -2) + b"\n".join(ballots), small_int(1, -2) + b" "],
    # Option count, run size in bytes, piece size, then the ballots.
    "parallel_addec": [small_int(2, 1) + small_int(1, 1) + small_int(7, 1) + b"\n".join(ballots),
                       small_int(2, 1) + small_int(1, 1) + small_int(3, 1)
                       + b" ".join(ballots) + b" AAA0 1abc"],
    "dec": [secrets[0] + b"\0" + aggregate, secrets[1] + b"\n\0" + ballots[0]],
    "tally": [small_int(2, -2) + params + b"\0" + aggregate + b"\0" + partials,
              small_int(3, -2) + params + b"\0\0"],
    "ballot_proof": [small_int(2, 0) + params + b"\0" + joint_key + b"\0" + proved_ballot + b"\0" +
                     ballot_proof,
                     small_int(1, 0) + params + b"\0" + joint_key + b"\0" + ballots[0] + b"\0" +
                     ballot_proof],
}
seeds["record"] = [record_seed(files) for files in record_seeds + threshold_seeds]
# Point count, trailing space, then the text.
seeds["strict_text"] = [b"\x02\x00" + record_shares[0][0].split(b"\n")[0].rsplit(b" ", 2)[0],
                        b"\x01\x01" + record_partials[0][0],
                        b"\x04\x00" + record_shares[0][1], b"\x03\x00AAAB  0 AAAB=",
                        b"\x02\x00" + b"A" * 44 + b" 1 \xff\r"]
# The arithmetic harness: two field integers, two x values with parities, a scalar, all little
# endian. x = p - 1 has the point (-1, 1); the scalar n - 1 and the all-ones integers sit where
# the reductions carry.
p = 0x2523648240000001BA344D80000000086121000000000013A700000000000013
n = 0x2523648240000001BA344D8000000007FF9F800000000010A10000000000000D
seeds["arithmetic"] = [
    (p - 1).to_bytes(32, "little") + (2**256 - 1).to_bytes(32, "little")
    + (p - 1).to_bytes(40, "little") + b"\x00\x01" + (p + 3).to_bytes(40, "little")
    + (n - 1).to_bytes(40, "little"),
    (1).to_bytes(32, "little") + p.to_bytes(32, "little") + (2**300 - 1).to_bytes(40, "little")
    + b"\x02\xff" + (p - 1).to_bytes(40, "little") + (2**320 - 1).to_bytes(40, "little"),
]
# The manifest: one of each line, escapes and UTF-8 in its names, and one refused.
seeds["manifest"] = [
    b"ectally-manifest-1\nlabel Z\xc3\xbcrich \\\\ zwei\\nZeilen\\x09\ntrustees 3\nthreshold 2\n"
    b"credentials " + b"0f" * 32 + b"\ncontest Mayor\nselect 1 1\noption Alice\noption Bob\n"
    b"contest Budget\nselect 0 4\ncumulative 2\noption Parks\noption Roads\nend\n",
    b"ectally-manifest-1\nlabel Poll\ntrustees 1\nthreshold 1\ncontest Poll\nselect 0 1\n"
    b"option Yes\nend\n",
    b"ectally-manifest-1\r\nlabel A\x00\xed\xa0\x80\ntrustees 01\n",
]
# A voter's credential: a code (even first byte) with and without a typo, the one signature
# the harness takes and one it refuses (odd first byte).
seeds["credential"] = [
    b"\x00" + b"0123-4567-89AB-CDEF-GHJK-MNPQ-RSCT",
    b"\x00" + b"0123-4567-89AB-CDEF-GHJK-MNPQ-RSTC",
    b"\x01" + b"ABaIMaaGNPufnWpd+OMEeobWYIR4Qj8HTgZOKe/XW9PN 1 AABnZO68YUaYa6Bh4V1tS1ghGre0w49sVK2SKvtdd7PN",
    b"\x01" + b" 0 AABnZO68YUaYa6Bh4V1tS1ghGre0w49sVK2SKvtdd7PN",
]
for name, inputs in seeds.items():
    folder = os.path.join("fuzz", "corpus", name)
    os.makedirs(folder, exist_ok=True)
    for i, data in enumerate(inputs):
        with open(os.path.join(folder, f"seed-{i}"), "wb") as out:
            out.write(data)
