"""A small proved election through the Python package, for runs in which allocations fail.

    python_calls.py PACKAGE_FOLDER

The interpreter and the package start first; the shim counts only the allocations of the calls
(ECTALLY_COUNT_FROM_MARK), so that each run makes one of them fail, and none of the
interpreter's start or end. It
prints the tally and exits 0 when every proof holds and the tally is right; the package's
out-of-memory error is the "Out of space" report with status 2, a memory error of the
interpreter's own status 4; anything else (a ProofError above all) ends it with a traceback.
"""
import ctypes
import sys

sys.path.insert(0, sys.argv[1])
import ectally  # noqa: E402

ectally.version()  # the library loaded before the count starts


def election():
    params = ectally.param(7)
    shares, proofs = zip(*(ectally.keygen_proved(params) for _ in range(2)))
    for share, proof in zip(shares, proofs):
        ectally.verify_key(params, share, proof)
    joint_key = ectally.combpk_checked(params, [s.public for s in shares], list(proofs))
    ballots = []
    for choice in (1, 2, 2):
        ballot, proof = ectally.enc_proved(params, joint_key, choice, 2)
        ectally.verify_ballot(params, joint_key, ballot, proof, 2)
        if len(ectally.ballot_code(ballot, proof)) != 64:
            sys.exit(1)
        ballots.append(ballot)
    aggregate = ectally.addec(ballots, 2)
    partials = []
    for share in shares:
        partial, proof = ectally.dec_proved(params, joint_key, share, aggregate, 2)
        ectally.verify_partial(params, joint_key, share, aggregate, partial, proof, 2)
        partials.append(partial)
    return ectally.tally(params, aggregate, partials, 2)


def counted_election():
    """The election, with the shim counting its allocations when it is loaded."""
    shim = ctypes.CDLL(None)
    mark = getattr(shim, "ectally_fault_mark", None)
    stop = getattr(shim, "ectally_fault_stop", None)
    if mark is not None:
        mark()
    try:
        return election()
    finally:
        if stop is not None:
            stop()


def main():
    try:
        counts = counted_election()
    except ectally.OutOfMemoryError:
        sys.stderr.write("\nOut of space\n")
        sys.exit(2)
    except MemoryError:
        sys.exit(4)
    if counts != [1, 2]:
        sys.exit(1)
    print(*counts)


main()
