#!/usr/bin/env python3
"""Writes tests/vectors/proof_vectors.txt: a small election with every proof, made here with
Python's own integers, hashlib and base64, independently of OpenSSL and of our C++ code. For
each challenge it gives its items, the exact bytes hashed and the challenge; the proofs are made
with fixed nonces by the textbook provers (no shortcut of ours), so the C++ verifiers must
accept them and the C++ challenge builder must hash the same bytes.

The same election then proves everything again in version 2, whose challenges name the
election id first, the trustee's index in the key and partial decryption proofs, and the
SHA-256 of the whole ballot text in every option's proof; a version-2 ballot proof carries its
commitments ("a0 b0 a1 b1 c0 s0 s1" per option, then for the sum).

Last come any 2 of 3 trustees: coefficient commitments and their proofs, the commit round's
hashes, verification keys, partial decryptions and their Lagrange combinations, and one share
sealed with a fixed e. Its HKDF is computed here with hmac; its AES-256-GCM comes from Debian's
python3-cryptography (the one piece not written here), which checks how our C++ calls the
cipher (key, zero nonce, associated data, tag), not the cipher itself.

Run from the repository root: python3 tests/vectors/make_proof_vectors.py
"""
import base64
import hashlib
import hmac

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

p = 0x2523648240000001BA344D80000000086121000000000013A700000000000013
n = 0x2523648240000001BA344D8000000007FF9F800000000010A10000000000000D


def radix64(value):
    if value == 0:
        return ""
    raw = value.to_bytes((value.bit_length() + 7) // 8, "big")
    raw = b"\0" * (-len(raw) % 3) + raw
    return base64.b64encode(raw).decode()


def on_curve(point):
    x, y = point
    return (y * y - x ** 3 - 2) % p == 0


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


def neg(a):
    return None if a is None else (a[0], (-a[1]) % p)


def mul(k, point):
    k %= n
    result = None
    while k:
        if k & 1:
            result = add(result, point)
        point = add(point, point)
        k >>= 1
    return result


def lin(a, P, b, Q):
    return add(mul(a, P), mul(b, Q))


def point_text(point):
    return radix64(point[0]) + " " + str(point[1] & 1)


def point_with_x_from(label):
    """The first point with x = H(label), H(label) + 1, ...; the even root, as param writes."""
    x = int.from_bytes(hashlib.sha256(label.encode()).digest(), "big") % p
    while True:
        r = (x ** 3 + 2) % p
        s = pow(r, (p + 1) // 4, p)
        if s * s % p == r:
            return (x, s if s % 2 == 0 else p - s)
        x += 1


def fixed_scalar(label):
    return int.from_bytes(hashlib.sha512(label.encode()).digest(), "big") % n


out = []
challenges = []


def challenge(tag, items):
    """items: points and ints. Records the item texts, the input bytes and the value."""
    texts = [point_text(i) if isinstance(i, tuple) else str(i) for i in items]
    data = tag + "".join(" " + t for t in texts)
    value = int.from_bytes(hashlib.sha512(data.encode("ascii")).digest(), "big") % n
    challenges.append((tag, texts, data, value))
    return value


g = point_with_x_from("ectally proof vectors g")
h = point_with_x_from("ectally proof vectors h")
assert on_curve(g) and on_curve(h)
params = [g, h]
out.append(("params", point_text(g) + " " + point_text(h)))

# Two trustees with fixed secrets and fixed nonces.
trustees = []
for t in (1, 2):
    x1 = fixed_scalar(f"x1 of trustee {t}")
    x2 = fixed_scalar(f"x2 of trustee {t}")
    A1, A2, A3 = mul(x1, g), mul(x2, g), mul(x2, h)
    statement = params + [A1, A2, A3]
    w = fixed_scalar(f"key nonce of trustee {t}")
    c = challenge("ectally-key-1", statement + [mul(w, g)])
    s = (w + c * x1) % n
    w2 = fixed_scalar(f"key2 nonce of trustee {t}")
    c2 = challenge("ectally-key2-1", statement + [mul(w2, g), mul(w2, h)])
    s2 = (w2 + c2 * x2) % n
    trustees.append((x1, A1, A2, A3))
    out.append((f"public_line_{t}", " ".join(point_text(P) for P in (A1, A2, A3))))
    out.append((f"key_proof_{t}", " ".join(radix64(v) for v in (c, s, c2, s2))))

S1 = add(trustees[0][1], trustees[1][1])
S2 = add(trustees[0][2], trustees[1][2])
S3 = add(add(trustees[0][3], trustees[1][3]), g)
Y = S1
out.append(("joint_key", " ".join(point_text(P) for P in (S1, S2, S3))))

# A ballot of 3 options for option 2.
options = 3
choice = 2
context = params + [Y, options]
pairs = []
rs = []
ms = []
for i in range(1, options + 1):
    r = fixed_scalar(f"randomness of option {i}")
    m = 1 if i == choice else 0
    pairs.append((mul(r, g), add(mul(r, Y), mul(m, g))))
    rs.append(r)
    ms.append(m)
out.append(("option_count", str(options)))
out.append(("ballot", " ".join(point_text(C1) + " " + point_text(C2) for C1, C2 in pairs)))


def prove_bit(tag, prefix, C1, C2, r, m, label):
    """The disjunctive Chaum-Pedersen proof: branch m real, branch 1 - m simulated."""
    w = fixed_scalar("nonce " + label)
    c_sim = fixed_scalar("simulated challenge " + label)
    s_sim = fixed_scalar("simulated response " + label)
    a, b = [None, None], [None, None]
    a[m], b[m] = mul(w, g), mul(w, Y)
    j = 1 - m
    a[j] = lin(s_sim, g, -c_sim, C1)
    b[j] = lin(s_sim, Y, -c_sim, add(C2, neg(mul(j, g))))
    c = challenge(tag, prefix + [C1, C2, a[0], b[0], a[1], b[1]])
    cs, ss = [0, 0], [0, 0]
    cs[j], ss[j] = c_sim, s_sim
    cs[m] = (c - c_sim) % n
    ss[m] = (w + cs[m] * r) % n
    return [cs[0], cs[1], ss[0], ss[1]]


proof = []
for i in range(options):
    proof += prove_bit("ectally-option-1", context + [i + 1], pairs[i][0], pairs[i][1], rs[i], ms[i],
                       f"option {i + 1}")
sum_c1 = sum_c2 = None
for C1, C2 in pairs:
    sum_c1, sum_c2 = add(sum_c1, C1), add(sum_c2, C2)
proof += prove_bit("ectally-sum-1", context, sum_c1, sum_c2, sum(rs) % n, sum(ms), "sum")
out.append(("ballot_proof", " ".join(radix64(v) for v in proof)))

# The aggregate of that one ballot, and trustee 1's partial decryption with its proof.
out.append(("aggregate", " ".join(point_text(C1) + " " + point_text(C2) for C1, C2 in pairs)))
x1, A1 = trustees[0][0], trustees[0][1]
entries = [neg(mul(x1, C1)) for C1, _ in pairs]
partial_proof = []
for i, (C1, _) in enumerate(pairs):
    w = fixed_scalar(f"partial nonce of option {i + 1}")
    c = challenge("ectally-partial-1", context + [i + 1, A1, C1, entries[i], mul(w, g), mul(w, C1)])
    partial_proof += [c, (w + c * x1) % n]
out.append(("partial_1", "".join(point_text(D) + " " for D in entries)))
out.append(("partial_proof_1", " ".join(radix64(v) for v in partial_proof)))

# Version 2: the same election under a fixed election id.
election_id = hashlib.sha256(b"ectally proof vectors election").hexdigest()
out.append(("election_id", election_id))
for t in (1, 2):
    tx1, tA1, tA2, tA3 = trustees[t - 1]
    x2 = fixed_scalar(f"x2 of trustee {t}")
    statement = [election_id, g, h, t, tA1, tA2, tA3]
    w = fixed_scalar(f"v2 key nonce of trustee {t}")
    c = challenge("ectally-key-2", statement + [mul(w, g)])
    s = (w + c * tx1) % n
    w2 = fixed_scalar(f"v2 key2 nonce of trustee {t}")
    c2 = challenge("ectally-key2-2", statement + [mul(w2, g), mul(w2, h)])
    s2 = (w2 + c2 * x2) % n
    out.append((f"v2_key_proof_{t}", " ".join(radix64(v) for v in (c, s, c2, s2))))

context_v2 = [election_id, g, h, Y, options]


def prove_bit_v2(tag, prefix, C1, C2, r, m, label):
    """As prove_bit, written "a0 b0 a1 b1 c0 s0 s1"."""
    w = fixed_scalar("v2 nonce " + label)
    c_sim = fixed_scalar("v2 simulated challenge " + label)
    s_sim = fixed_scalar("v2 simulated response " + label)
    a, b = [None, None], [None, None]
    a[m], b[m] = mul(w, g), mul(w, Y)
    j = 1 - m
    a[j] = lin(s_sim, g, -c_sim, C1)
    b[j] = lin(s_sim, Y, -c_sim, add(C2, neg(mul(j, g))))
    c = challenge(tag, prefix + [C1, C2, a[0], b[0], a[1], b[1]])
    cs, ss = [0, 0], [0, 0]
    cs[j], ss[j] = c_sim, s_sim
    cs[m] = (c - c_sim) % n
    ss[m] = (w + cs[m] * r) % n
    assert (cs[0] + cs[1]) % n == c
    return [point_text(P) for P in (a[0], b[0], a[1], b[1])] + [radix64(v) for v in
                                                                 (cs[0], ss[0], ss[1])]


def ballot_v2(name, ballot_pairs, randomness, marks):
    text = " ".join(point_text(C1) + " " + point_text(C2) for C1, C2 in ballot_pairs)
    digest = hashlib.sha256(text.encode("ascii")).hexdigest()
    items = []
    for i, (C1, C2) in enumerate(ballot_pairs):
        items += prove_bit_v2("ectally-option-2", context_v2 + [digest, i + 1], C1, C2,
                              randomness[i], marks[i], f"{name} option {i + 1}")
    sum_c1 = sum_c2 = None
    for C1, C2 in ballot_pairs:
        sum_c1, sum_c2 = add(sum_c1, C1), add(sum_c2, C2)
    items += prove_bit_v2("ectally-sum-2", context_v2 + [digest], sum_c1, sum_c2,
                          sum(randomness) % n, sum(marks), f"{name} sum")
    out.append((f"v2_{name}", text))
    out.append((f"v2_{name}_proof", " ".join(items)))


ballot_v2("ballot", pairs, rs, ms)
# A second ballot, for option 1, so that a verifier can be shown an option proof moved from one
# ballot to the other.
rs_b = [fixed_scalar(f"randomness of ballot b option {i}") for i in range(1, options + 1)]
ms_b = [1 if i == 1 else 0 for i in range(1, options + 1)]
pairs_b = [(mul(r, g), add(mul(r, Y), mul(m, g))) for r, m in zip(rs_b, ms_b)]
ballot_v2("ballot_b", pairs_b, rs_b, ms_b)

# Trustee 1's partial decryption (x1, A1 and entries above) proved again.
partial_proof_v2 = []
for i, (C1, _) in enumerate(pairs):
    w = fixed_scalar(f"v2 partial nonce of option {i + 1}")
    c = challenge("ectally-partial-2",
                  context_v2 + [1, i + 1, A1, C1, entries[i], mul(w, g), mul(w, C1)])
    partial_proof_v2 += [c, (w + c * x1) % n]
out.append(("v2_partial_proof_1", " ".join(radix64(v) for v in partial_proof_v2)))

# Any 2 of 3 trustees. Trustee K deals f_K(z) = x1 + a1*z with fixed x1 and a1, commits to a1
# with its proof, and seals f_1(2) to trustee 2. The shares x'_L = f_1(L) + f_2(L) + f_3(L)
# decrypt the aggregate above; any two partial decryptions combine with Lagrange's
# coefficients into the one the joint secret gives.
threshold, dealers = 2, 3
out.append(("t_threshold", str(threshold)))
polynomials = []
for K in range(1, dealers + 1):
    coefficients = [fixed_scalar(f"threshold x1 of trustee {K}")]
    coefficients += [fixed_scalar(f"threshold a{j} of trustee {K}") for j in range(1, threshold)]
    x2 = fixed_scalar(f"threshold x2 of trustee {K}")
    line = " ".join(point_text(P) for P in (mul(coefficients[0], g), mul(x2, g), mul(x2, h)))
    F = [mul(a, g) for a in coefficients[1:]]
    proof = []
    for j in range(1, threshold):
        w = fixed_scalar(f"coefficient nonce {j} of trustee {K}")
        c = challenge("ectally-coefficient-2",
                      [election_id, g, h, K, j, F[j - 1], mul(w, g)])
        proof += [c, (w + c * coefficients[j]) % n]
    commitments = " ".join(point_text(P) for P in F)
    out.append((f"t_public_line_{K}", line))
    out.append((f"t_commitments_{K}", commitments))
    out.append((f"t_commitment_proofs_{K}", " ".join(radix64(v) for v in proof)))
    out.append((f"t_commitment_hash_{K}",
                hashlib.sha256((line + "\n" + commitments).encode("ascii")).hexdigest()))
    polynomials.append(coefficients)


def evaluate(coefficients, z):
    return sum(a * z ** j for j, a in enumerate(coefficients)) % n


joint_secret = sum(a[0] for a in polynomials) % n
shares = {L: sum(evaluate(a, L) for a in polynomials) % n for L in range(1, dealers + 1)}
for L in range(1, dealers + 1):
    out.append((f"t_vk_{L}", point_text(mul(shares[L], g))))
    out.append((f"t_partial_{L}",
                "".join(point_text(neg(mul(shares[L], C1))) + " " for C1, _ in pairs)))
for chosen in ((1, 2), (1, 3), (2, 3)):
    combined = [None] * len(pairs)
    for L in chosen:
        lam = 1
        for M in chosen:
            if M != L:
                lam = lam * M * pow(M - L, -1, n) % n
        for i, (C1, _) in enumerate(pairs):
            combined[i] = add(combined[i], mul(lam, neg(mul(shares[L], C1))))
    assert combined == [neg(mul(joint_secret, C1)) for C1, _ in pairs]
out.append(("t_combined", "".join(point_text(D) + " " for D in combined)))

# Trustee 1's share for trustee 2, sealed with a fixed e: HKDF-SHA-256 (RFC 5869 with no salt,
# by hmac here) over the text of S = e*A1_2, then AES-256-GCM with the zero nonce and R's text
# as associated data.
receiver_x1 = polynomials[1][0]
share = evaluate(polynomials[0], 2)
e = fixed_scalar("share e from trustee 1 to trustee 2")
R, S = mul(e, g), mul(e, mul(receiver_x1, g))
info = f"ectally-share-2 {election_id} 1 2".encode("ascii")
prk = hmac.new(b"\0" * 32, point_text(S).encode("ascii"), hashlib.sha256).digest()
share_key = hmac.new(prk, info + b"\x01", hashlib.sha256).digest()
sealed = AESGCM(share_key).encrypt(b"\0" * 12, share.to_bytes(32, "big"),
                                   point_text(R).encode("ascii"))
out.append(("t_share_e", radix64(e)))
out.append(("t_share_value", radix64(share)))
out.append(("t_receiver_x1", radix64(receiver_x1)))
out.append(("t_share_key", share_key.hex()))
out.append(("t_share_1_2", point_text(R) + " " + sealed[:32].hex() + " " + sealed[32:].hex()))

with open("tests/vectors/proof_vectors.txt", "w") as f:
    f.write("# Made by tests/vectors/make_proof_vectors.py; do not edit.\n")
    for key, value in out:
        f.write(f"{key}={value}\n")
    for tag, texts, data, value in challenges:
        f.write(f"challenge={tag}\n")
        for t in texts:
            f.write(f"item={t}\n")
        f.write(f"input={data}\n")
        f.write(f"value={value:064x}\n")
