#!/usr/bin/env python3
"""Checks the worked examples of the README's "The group, its numbers and their texts" with
Python's integers alone: the blocks that follow a line <!-- readme-example: NAME --> hold
BN254's numbers, radix-64 texts, point token pairs and a parameter string, and every value
they give is recomputed here. With the path of an ectally executable, it also checks that
ectally agrees: param draws points as the README says, and combpk reads and writes the
README's point token pairs as this script does.

    readme_examples_test.py README.md [ECTALLY]
"""
import base64
import re
import subprocess
import sys

ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
failures = []


def check(holds, what):
    if not holds:
        failures.append(what)


def blocks(readme):
    """NAME -> the lines of the fenced block after <!-- readme-example: NAME -->."""
    found = {}
    for match in re.finditer(r"<!-- readme-example: ([a-z0-9-]+) -->\n```[a-z]*\n(.*?)\n```",
                             readme, re.S):
        found[match.group(1)] = match.group(2).split("\n")
    return found


def evaluate(expression, names):
    """An integer expression of the README's form: decimal or 0x literals, the names defined
    above it, + - ( ), ^ for powers, and a number written before a name for a product (36u^4)."""
    tokens = re.findall(r"0x[0-9a-f]+|\d+|[a-z]+|[-+()^]|\S", expression.replace(" ", ""))
    python = []
    for i, token in enumerate(tokens):
        if re.fullmatch(r"0x[0-9a-f]+|\d+", token):
            python.append(str(int(token, 0)))
            if i + 1 < len(tokens) and tokens[i + 1] in names:
                python.append("*")
        elif token in names:
            python.append(f"({names[token]})")
        elif token in "+-()^":
            python.append("**" if token == "^" else token)
        else:
            raise ValueError(f"not an expression of the examples: {expression!r}")
    return eval("".join(python), {"__builtins__": {}})  # integers and + - ** ( ) only


def is_probable_prime(m):
    if m < 2:
        return False
    small = [2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71]
    for q in small:
        if m % q == 0:
            return m == q
    d, s = m - 1, 0
    while d % 2 == 0:
        d, s = d // 2, s + 1
    for a in small:
        x = pow(a, d, m)
        if x in (1, m - 1):
            continue
        for _ in range(s - 1):
            x = x * x % m
            if x == m - 1:
                break
        else:
            return False
    return True


def read_numbers(lines):
    names = {}
    name = None
    for line in lines:
        head, *rest = line.split(" = ")
        if head.strip():
            name = head.strip()
            expressions = rest
        else:
            expressions = [line.split("=", 1)[1]]
        values = [evaluate(e.strip(), names) for e in expressions]
        if name in names:
            values.append(names[name])
        check(len(set(values)) == 1, f"numbers: the values given for {name} differ: {values}")
        names[name] = values[0]
    return names


def radix64_value(text):
    value = 0
    for c in text:
        value = value * 64 + ALPHABET.index(c)
    return value


def is_canonical(text):
    return (text != "" and all(c in ALPHABET for c in text) and len(text) % 4 == 0
            and not text.startswith("AAAA"))


def canonical_text(value):
    """Base64 of the big-endian bytes, zero bytes put in front to a multiple of three."""
    if value == 0:
        return ""
    data = value.to_bytes((value.bit_length() + 7) // 8, "big")
    data = bytes((-len(data)) % 3) + data
    return base64.b64encode(data).decode()


def check_radix64(lines):
    for line in lines:
        token, verdict = line.split()[:2]
        if verdict == "refused":
            check(not is_canonical(token), f"radix-64: {token} is canonical, not refused")
            continue
        check(is_canonical(token), f"radix-64: {token} is not canonical")
        value = radix64_value(token)
        check(value == int(verdict), f"radix-64: {token} is {value}, not {verdict}")
        check(canonical_text(int(verdict)) == token,
              f"radix-64: {verdict}'s canonical text is {canonical_text(int(verdict))}")


class Curve:
    def __init__(self, p):
        self.p = p

    def on_curve(self, point):
        x, y = point
        return (y * y - x**3 - 2) % self.p == 0

    def is_square(self, r):
        return pow(r, (self.p - 1) // 2, self.p) == 1

    def decompress(self, x_text, parity):
        """The README's reading of a point token pair; None for what a strict reader refuses."""
        if not is_canonical(x_text) or parity not in ("0", "1"):
            return None
        x = radix64_value(x_text)
        r = (x**3 + 2) % self.p
        if x >= self.p or not self.is_square(r):
            return None
        s = pow(r, (self.p + 1) // 4, self.p)
        return (x, s if s % 2 == int(parity) else self.p - s)

    def text(self, point):
        return f"{canonical_text(point[0])} {point[1] % 2}"

    def add(self, a, b):
        p = self.p
        if a[0] == b[0]:
            assert (a[1] + b[1]) % p != 0, "the examples never sum to the point at infinity"
            slope = 3 * a[0] * a[0] * pow(2 * a[1], -1, p)
        else:
            slope = (b[1] - a[1]) * pow(b[0] - a[0], -1, p)
        x = (slope * slope - a[0] - b[0]) % p
        return (x, (slope * (a[0] - x) - a[1]) % p)


def check_points(curve, lines, names):
    points = []
    for line in lines:
        match = re.fullmatch(r"(\S+) ([01]) +x = (.+?) +y = (.+)", line)
        check(match is not None, f"points: cannot read {line!r}")
        if not match:
            continue
        x_text, parity, x, y = match.groups()
        point = curve.decompress(x_text, parity)
        expected = (evaluate(x, names), evaluate(y, names))
        check(point == expected, f"points: {x_text} {parity} is {point}, not {expected}")
        check(curve.on_curve(expected), f"points: {expected} is not on y^2 = x^3 + 2")
        check(expected[1] % 2 == int(parity), f"points: the parity of {expected[1]}")
        points.append((f"{x_text} {parity}", expected))
    return points


def check_drawn_point(curve, readme):
    """The README's try-and-increment from a draw: the first x from it with x^3 + 2 a square,
    and its even root."""
    match = re.search(r"Had the draw been (\d+), the point would be `([^`]+)`", readme)
    check(match is not None, "params: the example of a draw is not there")
    if not match:
        return
    x = int(match.group(1))
    while not curve.is_square((x**3 + 2) % curve.p):
        x += 1
    s = pow((x**3 + 2) % curve.p, (curve.p + 1) // 4, curve.p)
    point = (x, s if s % 2 == 0 else curve.p - s)
    check(curve.text(point) == match.group(2),
          f"params: a draw of {match.group(1)} gives {curve.text(point)}")


def param_points(curve, text, what):
    tokens = text.split(" ")
    check(len(tokens) == 4, f"{what}: {len(tokens)} tokens, not 4")
    points = []
    for i in range(0, len(tokens) - 1, 2):
        point = curve.decompress(tokens[i], tokens[i + 1])
        check(point is not None and tokens[i + 1] == "0",
              f"{what}: {tokens[i]} {tokens[i + 1]} is no point of even y")
        points.append(point)
    return points


def check_ectally(curve, ectally, params, points):
    # param draws afresh on every call: the number it is given does not fix g and h.
    drawn = []
    for _ in range(2):
        run = subprocess.run([ectally, "param", "1"], capture_output=True, text=True)
        check(run.returncode == 0, f"ectally param 1: status {run.returncode}")
        param_points(curve, run.stdout, "ectally param 1")
        drawn.append(run.stdout)
    check(drawn[0] != drawn[1], "ectally param 1 gave the same parameters twice")

    # combpk sums the README's points: S1 = sum of A1, S2 = sum of A2, S3 = sum of A3 + g.
    texts = dict(points)
    q1, q3, q4 = "AAAC 0", "ACUjZIJAAAABujRNgAAAAAhhIQAAAAAAE6cAAAAAAAAS 1", \
        "ACUjZIJAAAABujRNgAAAAAhhIQAAAAAAE6cAAAAAAAAS 0"
    lines = [(q1, q3, q4), (q3, q3, q1)]
    g = param_points(curve, params, "params")[0]
    sums = [curve.add(texts[lines[0][k]], texts[lines[1][k]]) for k in range(3)]
    sums[2] = curve.add(sums[2], g)
    expected = " ".join(curve.text(point) for point in sums)
    public_lines = " ".join(" ".join(line) for line in lines)
    run = subprocess.run([ectally, "combpk", params, public_lines], capture_output=True,
                         text=True)
    check(run.returncode == 0 and run.stdout == expected,
          f"ectally combpk: {run.stdout!r} (status {run.returncode}), not {expected!r}")


def main():
    readme = open(sys.argv[1], encoding="utf-8").read()
    found = blocks(readme)
    for name in ("numbers", "radix-64", "points", "params"):
        check(name in found, f"no block <!-- readme-example: {name} --> in the README")
    if failures:
        return report()

    names = read_numbers(found["numbers"])
    u, p, n = names["u"], names["p"], names["n"]
    check(u == -(2**62 + 2**55 + 1), "numbers: u")
    check(p == 36 * u**4 + 36 * u**3 + 24 * u**2 + 6 * u + 1, "numbers: p from u")
    check(n == p + 1 - (6 * u**2 + 1), "numbers: n is p + 1 - t")
    check(is_probable_prime(p) and is_probable_prime(n), "numbers: p and n are prime")
    check(p.bit_length() == 254 and n.bit_length() == 254, "numbers: 254 bits")
    check(p % 4 == 3, "numbers: p = 3 mod 4")

    check_radix64(found["radix-64"])
    curve = Curve(p)
    points = check_points(curve, found["points"], names)
    check_drawn_point(curve, readme)
    params = found["params"][0]
    param_points(curve, params, "params")
    if len(sys.argv) > 2 and not failures:
        check_ectally(curve, sys.argv[2], params, points)
    return report()


def report():
    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print("every worked example of the README holds")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
