#!/usr/bin/env python3
"""Checks the square root's addition chain in field/fp.cpp against (p + 1) / 4 computed from the
curve parameter u with Python's integers: the powers it builds for each lane (each
`xN = sqr(..)` or `mul(.., ..)` must give a^N), and the steps that square and multiply from the
starting power must spell the exponent. Prints the count of squarings and products; exits non-zero on a
mismatch.

    scripts/sqrt_chain.py [field/fp.cpp]
"""
import re
import sys

u = -(2**62 + 2**55 + 1)
p = 36 * u**4 + 36 * u**3 + 24 * u**2 + 6 * u + 1
exponent = (p + 1) // 4

path = sys.argv[1] if len(sys.argv) > 1 else "field/fp.cpp"
source = open(path, encoding="utf-8").read()
body = source[source.index("void sqrt_lanes("):]
body = body[: body.index("\n}\n")]

powers = {"a": 1}
squarings = products = 0
for name, op, args in re.findall(r"(x\d+)(?:\[l\])? = (sqr|mul)\(([^)]*)\);", body):
    operands = [arg.strip().removesuffix("[l]") for arg in args.split(",")]
    value = sum(powers[o] for o in operands) if op == "mul" else 2 * powers[operands[0]]
    if value != int(name[1:]):
        sys.exit(f"{name} = {op}({args}) gives a^{value}")
    powers[name] = value
    squarings += op == "sqr"
    products += op == "mul"

start = re.search(r"root\[l\] = (x\d+|a)\[l\];", body).group(1)
value = powers[start]
for count, power in re.findall(r"\{(\d+), (x\d+|a)\}", body):
    value = (value << int(count)) + powers[power]
    squarings += int(count)
    products += 1
if value != exponent:
    sys.exit(f"the chain spells {value:#x}, not (p + 1) / 4 = {exponent:#x}")
print(f"a^((p + 1) / 4) in {squarings} squarings and {products} products")
