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


def base_hash(params: str, manifest: Union[str, bytes, bytearray, memoryview],
              nonce: Union[str, bytes]) -> str:
    """The base hash of a version-3 election in 64 lower-case hex digits: of the parameters
    ``params`` (g and h, four tokens, as a record's ``params`` holds them without its line
    feed), the manifest's bytes and the 32-byte ``nonce`` (bytes, or its 64 lower-case hex
    digits), framed as the README's "Version 3: the election manifest" says; for a reader to
    check its own hash against the library's. InvalidArtifactError names what is not valid."""
    if not isinstance(params, str):
        raise TypeError(f"params: expected str, not {type(params).__name__}")
    if isinstance(manifest, str):
        data = manifest.encode("utf-8", "surrogatepass")
    elif isinstance(manifest, (bytes, bytearray, memoryview)):
        data = bytes(manifest)
    else:
        raise TypeError(f"manifest: expected str or bytes, not {type(manifest).__name__}")
    if isinstance(nonce, (bytes, bytearray)):
        digits = bytes(nonce).hex()
    elif isinstance(nonce, str):
        digits = nonce
    else:
        raise TypeError(f"nonce: expected bytes or str, not {type(nonce).__name__}")
    for name, text in (("params", params), ("nonce", digits)):
        if "\0" in text:
            raise ValueError(f"{name}: holds a NUL character")
    status, hash_text, message = _invoke(
        _lib.ectally_base_hash, params.encode("utf-8", "surrogatepass"), data, len(data),
        digits.encode("utf-8", "surrogatepass"))
    return _result(status, hash_text, message)
