#!/usr/bin/env python3
"""Writes tests/vectors/credential_vectors.txt: voter credentials and their signatures, made
here with Python's own integers, hashlib and hmac, independently of OpenSSL and of our C++.

A credential code is 26 random symbols and 2 check symbols of the 32-character alphabet below,
in 7 groups of 4 joined by dashes. The check symbols make the code's polynomial over GF(32)
vanish at a and a^2 (a Reed-Solomon code of distance 3), so any one or two wrong symbols, a
swap of two neighbours among them, are seen. The signing key is HKDF-SHA-256 of the code's text
with the election's base hash in its info, 64 bytes reduced mod n; the public credential is
key * g. A signature is R s with R = r*g, r from HKDF-SHA-256 of the key and 32 extra bytes
with the statement in its info, c = SHA-512 of the tagged statement with R, s = r + c*key.

Each block is "name: value" lines; a blank line ends it. Blocks of kind "refused" hold a
signature that every verifier must refuse, with the reason.

Run from the repository root: python3 tests/vectors/credential_vectors.py
"""
import base64
import hashlib
import hmac

p = 0x2523648240000001BA344D80000000086121000000000013A700000000000013
n = 0x2523648240000001BA344D8000000007FF9F800000000010A10000000000000D

ALPHABET = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"
DATA_SYMBOLS = 26
KEY_TAG = "ectally-credential-key-1"
NONCE_TAG = "ectally-signature-nonce-1"
SIGNATURE_TAG = "ectally-signature-1"


# GF(32) as polynomials over GF(2) modulo x^5 + x^2 + 1; a = x, the number 2, generates it.
def gf_mul(a, b):
    r = 0
    for i in range(5):
        if b >> i & 1:
            r ^= a
        a <<= 1
        if a & 32:
            a ^= 0b100101
    return r


def evaluate(symbols, z):
    """The code's polynomial sum d_i z^(27 - i) at z, by Horner's rule."""
    s = 0
    for d in symbols:
        s = gf_mul(s, z) ^ d
    return s


def check_symbols(data):
    """The two symbols that make the whole polynomial vanish at 2 and 4, found by trying all."""
    found = [(u, v) for u in range(32) for v in range(32)
             if evaluate(data + [u, v], 2) == 0 and evaluate(data + [u, v], 4) == 0]
    assert len(found) == 1
    return list(found[0])


def code_text(symbols):
    chars = "".join(ALPHABET[d] for d in symbols)
    return "-".join(chars[i:i + 4] for i in range(0, 28, 4))


def code_symbols(text):
    """None unless text is a code exactly as written."""
    if len(text) != 34:
        return None
    symbols = []
    for i, ch in enumerate(text):
        if i % 5 == 4:
            if ch != "-":
                return None
        elif ch not in ALPHABET:
            return None
        else:
            symbols.append(ALPHABET.index(ch))
    if evaluate(symbols, 2) or evaluate(symbols, 4):
        return None
    return symbols


def hkdf_sha256(ikm, info, length):
    prk = hmac.new(b"\0" * 32, ikm, hashlib.sha256).digest()
    okm, block = b"", b""
    for counter in range(1, (length + 31) // 32 + 1):
        block = hmac.new(prk, block + info + bytes([counter]), hashlib.sha256).digest()
        okm += block
    return okm[:length]


def radix64(value):
    raw = value.to_bytes((value.bit_length() + 7) // 8, "big")
    raw = b"\0" * (-len(raw) % 3) + raw
    return base64.b64encode(raw).decode()


def read_radix64(text):
    return int.from_bytes(base64.b64decode(text), "big")


def add(a, b):
    if a is None:
        return b
    if b is None:
        return a
    if a[0] == b[0] and (a[1] + b[1]) % p == 0:
        return None
    if a == b:
        slope = 3 * a[0] * a[0] * pow(2 * a[1], -1, p) % p
    else:
        slope = (b[1] - a[1]) * pow(b[0] - a[0], -1, p) % p
    x = (slope * slope - a[0] - b[0]) % p
    return (x, (slope * (a[0] - x) - a[1]) % p)


def mul(k, point):
    k %= n
    result = None
    while k:
        if k & 1:
            result = add(result, point)
        point = add(point, point)
        k >>= 1
    return result


def point_text(point):
    return radix64(point[0]) + " " + str(point[1] & 1)


def decompress(x_text, parity):
    x = read_radix64(x_text)
    s = pow((x ** 3 + 2) % p, (p + 1) // 4, p)
    assert s * s % p == (x ** 3 + 2) % p
    return (x, s if s % 2 == parity else p - s)


def signing_key(code, base_hash):
    okm = hkdf_sha256(code.encode(), (KEY_TAG + " " + base_hash).encode(), 64)
    key = int.from_bytes(okm, "big") % n
    assert key != 0
    return okm, key


def sign(key, credential, base_hash, message, aux):
    digest = hashlib.sha256(message).hexdigest()
    info = f"{NONCE_TAG} {base_hash} {point_text(credential)} {digest}"
    r = int.from_bytes(hkdf_sha256(key.to_bytes(32, "big") + aux, info.encode(), 64), "big") % n
    R = mul(r, g)
    hashed = f"{SIGNATURE_TAG} {base_hash} {point_text(credential)} {point_text(R)} {digest}"
    c = int.from_bytes(hashlib.sha512(hashed.encode()).digest(), "big") % n
    s = (r + c * key) % n
    return info, r, hashed, c, point_text(R) + " " + radix64(s)


def verifies(credential, base_hash, message, signature):
    x_text, parity, s_text = signature.split(" ")
    R = decompress(x_text, int(parity))
    s = read_radix64(s_text)
    digest = hashlib.sha256(message).hexdigest()
    hashed = f"{SIGNATURE_TAG} {base_hash} {point_text(credential)} {point_text(R)} {digest}"
    c = int.from_bytes(hashlib.sha512(hashed.encode()).digest(), "big") % n
    return 0 < s < n and add(mul(s, g), mul(n - c, credential)) == R


# The README's parameters and the base hash of its worked manifest.
PARAMS = ("ABisFg/P6v48v7Rs8Cf8vaEfS6ojvHqGjnRCrC6Fhr7Q 0 "
          "ACGaFIU0qpcOmTtPa4284hIixGZtPGmWrDml8oxzA53g 0")
BASE_HASH = "c2794e3d54476f7b83f66749fb91d52d15f924accbb77882c3dde683b7e3ab05"
OTHER_BASE_HASH = hashlib.sha256(b"another election").hexdigest()
g = decompress(PARAMS.split(" ")[0], 0)

blocks = []

# Codes: the data symbols and the text they give. The first is the README's example.
for data in ([d % 32 for d in range(26)], [31] * 26, [0] * 26,
             list(hashlib.sha256(b"a code").digest()[:26])):
    data = [d % 32 for d in data]
    symbols = data + check_symbols(data)
    text = code_text(symbols)
    assert code_symbols(text) == symbols
    # Every one wrong symbol and every swap of neighbours is seen.
    for i in range(28):
        for wrong in range(32):
            if wrong != symbols[i]:
                typo = symbols[:i] + [wrong] + symbols[i + 1:]
                assert code_symbols(code_text(typo)) is None
        if i < 27 and symbols[i] != symbols[i + 1]:
            swapped = symbols[:i] + [symbols[i + 1], symbols[i]] + symbols[i + 2:]
            assert code_symbols(code_text(swapped)) is None
    blocks.append([("kind", "code"), ("symbols", " ".join(map(str, data))), ("text", text)])

# Keys, credentials and signatures of two codes, in two elections.
codes = [code_text(d + check_symbols(d)) for d in ([d % 32 for d in range(26)],
                                                     [(7 * d + 3) % 32 for d in range(26)])]
for code in codes:
    for base_hash in (BASE_HASH, OTHER_BASE_HASH):
        okm, key = signing_key(code, base_hash)
        credential = mul(key, g)
        blocks.append([("kind", "key"), ("code", code), ("base_hash", base_hash),
                       ("okm", okm.hex()), ("key", radix64(key)),
                       ("credential", point_text(credential))])

code = codes[0]
_, key = signing_key(code, BASE_HASH)
credential = mul(key, g)
for message, aux in ((b"example ballot", bytes(32)),
                     (b"example ballot", bytes(range(32))),
                     (b"", bytes(32)),
                     (b"AAAC 0 AAAC 1\n", bytes([255] * 32))):
    info, r, hashed, c, signature = sign(key, credential, BASE_HASH, message, aux)
    assert verifies(credential, BASE_HASH, message, signature)
    blocks.append([("kind", "signature"), ("code", code), ("base_hash", BASE_HASH),
                   ("credential", point_text(credential)), ("message", message.hex()),
                   ("aux", aux.hex()), ("nonce_info", info), ("nonce", radix64(r)),
                   ("challenge_bytes", hashed), ("challenge", radix64(c)),
                   ("signature", signature)])

# Signatures every verifier refuses, over the first signature's statement.
message = b"example ballot"
_, _, _, c, good = sign(key, credential, BASE_HASH, message, bytes(32))
R_text = " ".join(good.split(" ")[:2])
s = read_radix64(good.split(" ")[2])
refused = [
    ("s + n: a scalar not below n", R_text + " " + radix64(s + n)),
    ("s = 0: the empty scalar", R_text + " "),
    ("R at infinity", " 0 " + radix64(s)),
    ("R with the other parity", R_text[:-1] + str(1 - int(R_text[-1])) + " " + radix64(s)),
    ("R's x + p: not below p", radix64(read_radix64(R_text.split(" ")[0]) + p) + " "
     + R_text.split(" ")[1] + " " + radix64(s)),
    ("s - 1", R_text + " " + radix64(s - 1)),
    ("a leading AAAA", R_text + " AAAA" + radix64(s)),
    ("two spaces", R_text + "  " + radix64(s)),
    ("a fourth token", good + " 0"),
]
for reason, signature in refused:
    blocks.append([("kind", "refused"), ("reason", reason), ("base_hash", BASE_HASH),
                   ("credential", point_text(credential)), ("message", message.hex()),
                   ("signature", signature)])

with open("tests/vectors/credential_vectors.txt", "w", encoding="ascii") as out:
    out.write("# Made by tests/vectors/credential_vectors.py; do not edit.\n")
    out.write(f"params: {PARAMS}\n\n")
    for block in blocks:
        for name, value in block:
            out.write(f"{name}: {value}\n")
        out.write("\n")
