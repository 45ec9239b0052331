"""The package's prototypes against the functions the loaded library exports."""

import pathlib
import re
import shutil
import subprocess

import pytest

import ectally
from ectally import _library

# The seven operations under their plain names end the whole process on bad input: the package
# offers the safe calls instead and never declares these. Its addec leaves the number of worker
# threads to the library, so the calls that take one are not wrapped either. The calls with an
# options struct reach what the package's calls already reach.
NOT_WRAPPED = {"param", "keygen", "combpk", "enc", "addec", "dec", "tally",
               "ectally_addec_threads", "ectally_addec_stream_threads",
               "ectally_addec_with", "ectally_tally_with", "ectally_keygen_proved_with",
               "ectally_verify_key_with", "ectally_combpk_checked_with",
               "ectally_enc_proved_with", "ectally_verify_ballot_with",
               "ectally_dec_proved_with", "ectally_verify_partial_with"}

HEADERS = pathlib.Path(__file__).resolve().parents[2] / "include"


def _exported_functions(path):
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm (binutils) is not installed")
    listing = subprocess.run([nm, "-D", "--defined-only", path], check=True,
                             capture_output=True, text=True).stdout
    # Versioned names are other libraries' symbols, not the library's own.
    return {fields[2] for fields in (line.split() for line in listing.splitlines())
            if len(fields) == 3 and fields[1] == "T" and "@" not in fields[2]}


def test_every_exported_function_is_declared_or_deliberately_left_out():
    exported = _exported_functions(ectally.library_path)
    declared = set(_library._PROTOTYPES)
    assert not declared & NOT_WRAPPED
    assert declared | NOT_WRAPPED == exported, (
        f"exported without a prototype: {sorted(exported - declared - NOT_WRAPPED)}; "
        f"declared but not exported: {sorted((declared | NOT_WRAPPED) - exported)}")


def test_the_prototypes_cover_what_the_headers_mark_for_export():
    if not HEADERS.is_dir():
        pytest.skip("no source tree beside the tests (an installed copy)")
    marked = set()
    for header in sorted(HEADERS.glob("*.h")):
        marked |= set(re.findall(r"^ECTALLY_API [^(]*?(\w+)\(", header.read_text(), re.M))
    assert set(_library._PROTOTYPES) | NOT_WRAPPED == marked
