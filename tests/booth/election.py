#!/usr/bin/env python3
"""The election around the browser test, through the Python package.

    election.py open FOLDER OPTIONS   a version-2 record: its election id, two trustees with
                                      proved keys and the joint key
    election.py close FOLDER          the aggregate of the cast ballots, each trustee's proved
                                      partial decryption and the tally: a whole record
The trustees' secret lines stay in FOLDER/secrets/, outside the record's files, for close.
"""

import sys
from pathlib import Path

import ectally


def write(folder: Path, name: str, text: str) -> None:
    (folder / name).write_text(text + "\n")


def read(folder: Path, name: str) -> str:
    return (folder / name).read_text().rstrip("\n")


def open_election(folder: Path, options: int) -> None:
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "secrets").mkdir(exist_ok=True)
    params = ectally.param(24)
    election_id = ectally.election_id()
    shares = [ectally.keygen_proved(params, election_id=election_id, trustee=k) for k in (1, 2)]
    joint_key = ectally.combpk_checked(params, [s.public for s, _ in shares],
                                       [p for _, p in shares], election_id=election_id)
    write(folder, "version", "ectally-record-2")
    write(folder, "election-id", election_id)
    write(folder, "params", params)
    write(folder, "option-count", str(options))
    write(folder, "joint-key", joint_key)
    # The open ballot box, empty, as `ectally election open` leaves it.
    (folder / "ballots").write_text("")
    for k, (share, proof) in enumerate(shares, 1):
        write(folder, f"trustee-{k}.public", share.public)
        write(folder, f"trustee-{k}.key-proof", proof)
        with share:
            write(folder / "secrets", f"trustee-{k}", bytes(share.secret).decode("ascii"))


def close_election(folder: Path) -> None:
    params, joint_key = read(folder, "params"), read(folder, "joint-key")
    election_id = read(folder, "election-id")
    options = int(read(folder, "option-count"))
    lines = read(folder, "ballots").splitlines()
    aggregate = ectally.addec([" ".join(line.split(" ")[:4 * options]) for line in lines], options)
    write(folder, "aggregate", aggregate)
    partials = []
    k = 1
    while (folder / f"trustee-{k}.public").exists():
        secret = read(folder / "secrets", f"trustee-{k}")
        partial, proof = ectally.dec_proved(params, joint_key, secret, aggregate, options,
                                            election_id=election_id, trustee=k)
        write(folder, f"trustee-{k}.partial", partial)
        write(folder, f"trustee-{k}.partial-proof", proof)
        partials.append(partial)
        k += 1
    counts = ectally.tally(params, aggregate, partials, options)
    write(folder, "tally", " ".join(map(str, counts)))
    print("tally:", " ".join(map(str, counts)))


if __name__ == "__main__":
    if sys.argv[1] == "open":
        open_election(Path(sys.argv[2]), int(sys.argv[3]))
    else:
        close_election(Path(sys.argv[2]))
