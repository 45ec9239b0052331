"""The election manifest: its one canonical text, read by the library's own reader."""

from __future__ import annotations

from typing import Union

from ._calls import _invoke, _lib, _result


def check_manifest(text: Union[str, bytes, bytearray, memoryview]) -> str:
    """What the manifest ``text`` holds, in one line, for example
    ``"1 contest, 3 options; 1 trustee decrypts; open to every voter"``, when it is a manifest
    exactly as its writer makes it (the README's "Version 3: the election manifest");
    otherwise InvalidArtifactError with the one line naming its line and token, for example
    ``"manifest line 4: threshold 4: above the 3 trustees"``.

    A str is read as its UTF-8 bytes (a lone surrogate as the bytes that refuse it); bytes as
    they are, a NUL among them refused by its line like any raw control byte."""
    if isinstance(text, str):
        data = text.encode("utf-8", "surrogatepass")
    elif isinstance(text, (bytes, bytearray, memoryview)):
        data = bytes(text)
    else:
        raise TypeError(f"text: expected str or bytes, not {type(text).__name__}")
    status, summary, message = _invoke(_lib.ectally_manifest_check, data, len(data))
    return _result(status, summary, message)
