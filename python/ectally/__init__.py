"""ectally: counting encrypted votes without decrypting a single ballot.

A thin layer over libectally's safe calls. Every text argument is a str (ASCII only) or
bytes; every result is a str, except keygen (a KeyShare) and tally (a list of counts).
Failures raise exceptions of one hierarchy, rooted at ectally.Error. Calls let go of the
interpreter lock while the library works, so threads run them in parallel.

    params = ectally.param(1)
    shares = [ectally.keygen(params) for _ in range(3)]
    key = ectally.combpk(params, [share.public for share in shares])
    ballots = [ectally.enc(params, key, choice, 4) for choice in (1, 3, 3)]
    aggregate = ectally.addec(ballots, 4)
    partials = [ectally.dec(share, aggregate) for share in shares]
    ectally.tally(params, aggregate, partials, 4)  # [1, 0, 2, 0]
    for share in shares:
        share.wipe()  # or: with ectally.keygen(params) as share: ...

A KeyShare keeps its secret line in a buffer that wipe() overwrites; its repr never shows it.
"""

from ._calls import (MAX_SEARCH_BOUND, SEARCH_BOUND, Artifact, KeyShare, Text, addec, check,
                     combpk, dec, enc, keygen, library_path, param, status_text, tally, version)
from ._proofs import (ballot_code, combpk_checked, dec_proved, election_id, enc_proved,
                      keygen_proved, verify, verify_ballot, verify_key, verify_partial)
from ._election import Election
from ._audit import AuditableBallot, audit, enc_audited
from ._manifest import base_hash, check_manifest
from ._credential import CredentialSet, make_credentials
from ._errors import (ArgumentError, CountNotFoundError, EntropyError, Error, InfinityError,
                      InputFormatError, InternalError, InvalidArtifactError, NoPermissionError,
                      NotAFolderError, NotFoundError, NullArgumentError, NumberTooBigError,
                      OutOfMemoryError, ProofError, ReadError, Status, StepError,
                      TooManyDigitsError)

__version__ = "0.1.0"

__all__ = [
    "param", "keygen", "combpk", "enc", "addec", "dec", "tally", "check", "version",
    "status_text", "library_path", "KeyShare", "Artifact", "Status", "Text", "SEARCH_BOUND",
    "MAX_SEARCH_BOUND", "keygen_proved", "verify_key", "combpk_checked", "enc_proved",
    "verify_ballot", "dec_proved", "verify_partial", "ballot_code", "verify", "election_id",
    "ProofError", "enc_audited", "audit", "AuditableBallot",
    "Error", "NullArgumentError", "InputFormatError", "NumberTooBigError", "TooManyDigitsError",
    "OutOfMemoryError", "EntropyError", "ReadError", "NotFoundError", "NoPermissionError",
    "NotAFolderError", "InfinityError", "CountNotFoundError",
    "InvalidArtifactError", "ArgumentError", "InternalError", "Election", "StepError",
    "check_manifest", "base_hash",
]

# The public names are ectally's own: help() and reprs name this module, not where each is
# written.
for _name in __all__:
    _value = globals()[_name]
    if isinstance(_value, type) or callable(_value):
        try:
            _value.__module__ = __name__
        except (AttributeError, TypeError):
            pass
del _name, _value
