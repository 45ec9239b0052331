#!/usr/bin/env python3
"""Recomputes every literal of field/constants.h from the curve parameter u with Python's own
integers and checks that the header holds exactly those values; exits non-zero on a mismatch.

    scripts/curve_constants.py [field/constants.h]
"""
import re
import sys

u = -(2**62 + 2**55 + 1)
p = 36 * u**4 + 36 * u**3 + 24 * u**2 + 6 * u + 1
n = 36 * u**4 + 36 * u**3 + 18 * u**2 + 6 * u + 1
t = 6 * u**2 + 1
beta = -(18 * u**3 + 18 * u**2 + 9 * u + 2) % p
lam = (36 * u**4 - 1) % n
glv_a = -(2 * u + 1)
glv_b = 6 * u**2 + 2 * u
glv_c = 6 * u**2 + 4 * u + 1

# The facts the arithmetic relies on.
assert n == p + 1 - t
assert p % 4 == 3 and p.bit_length() == 254 and p >> 192 < 2**62
assert pow(2, n - 1, n) == 1 and pow(3, p - 1, p) == 1  # probable primes
assert (beta**2 + beta + 1) % p == 0 and (lam**2 + lam + 1) % n == 0
for a, b in ((2 * u + 1, glv_c), (glv_b, -(2 * u + 1))):  # v1 and v2 lie in the lattice
    assert (a + b * lam) % n == 0
assert (2 * u + 1) * (-(2 * u + 1)) - glv_c * glv_b == -n  # and span it


def point_add(P, Q):
    if P is None or Q is None:
        return P or Q
    if P[0] == Q[0] and (P[1] + Q[1]) % p == 0:
        return None
    if P == Q:
        slope = 3 * P[0] ** 2 * pow(2 * P[1], -1, p)
    else:
        slope = (Q[1] - P[1]) * pow(Q[0] - P[0], -1, p)
    x = (slope * slope - P[0] - Q[0]) % p
    return (x, (slope * (P[0] - x) - P[1]) % p)


def point_multiply(k, P):
    R = None
    for bit in bin(k)[2:]:
        R = point_add(R, R)
        if bit == "1":
            R = point_add(R, P)
    return R


# beta pairs with lambda: lambda (-1, 1) = (-beta, 1).
assert point_multiply(lam, (p - 1, 1)) == (beta * (p - 1) % p, 1)

expected = {
    "kP": p,
    "kN": n,
    "kBeta": beta,
    "kGlvA": glv_a,
    "kGlvB": glv_b,
    "kGlvC": glv_c,
    "kGlvG1": (glv_a << 256) // n,
    "kGlvG2": (glv_c << 256) // n,
    "kCurveB": 2,
}

path = sys.argv[1] if len(sys.argv) > 1 else "field/constants.h"
header = open(path).read()
failed = False
for name, value in expected.items():
    match = re.search(r"constexpr std::uint64_t " + name + r"(?:\[\d+\])? = \{?([^;}]*)\}?;", header)
    if not match:
        print(f"{name}: not found in {path}")
        failed = True
        continue
    limbs = [int(x, 0) for x in re.findall(r"0x[0-9a-fA-F]+|\b\d+\b", match.group(1))]
    held = sum(limb << (64 * i) for i, limb in enumerate(limbs))
    if held != value:
        print(f"{name}: the header holds {held:#x}, u gives {value:#x}")
        failed = True
print("field constants: " + ("MISMATCH" if failed else "all follow from u"))
sys.exit(1 if failed else 0)
