#!/usr/bin/env python3
"""Records what the command line prints for a table of short inputs, most of them read past
their end, so that a change to token reading can be checked against it byte for byte.

    tests/vectors/make_reading_cases.py BUILD/ectally > tests/vectors/reading_cases.txt

Each line: status, then hex of stdout, stderr, stdin and each argument, separated by tabs.
"""
import subprocess
import sys

G = "AAA0 0"          # x = 52: a curve point
H = "AAAC 1"          # x = 2, odd root
P = "AAAD 0"          # x = 3
NO_POINT = "AAAB 0"   # x = 1: no curve point
PAD = "AB=C 1"        # a pad between digits
LONG = "A" * 99 + "B 0"

def cases():
    for n in ("1", "2", "3", "7", "40"):
        for ballots in ("", " \n\t", G, G + " " + H, G + " " + H + " " + P,
                        G + " 1abc " + H, G + " x " + H, G + " 99999999999 " + H,
                        NO_POINT + " " + G + " " + NO_POINT, PAD + " " + LONG,
                        " ".join([G, H, P, G, H]), G + " " + H + " " + G + " " + NO_POINT + " " + P,
                        "AAA0", "AAA0 -", "AAA0 +1 AAAC 007"):
            yield (["addec", ballots, n], "")
            yield (["addec", "-", n], ballots)
    for n in ("1", "2", "5", "30"):
        for params in ("", G, G + " " + H):
            for aggregate in ("", G, G + " " + H, "AAA# 0 " + G, G + " " + H + " " + P + " " + G,
                              NO_POINT + " " + NO_POINT):
                for partials in ("", H, H + " " + P, G + " x", P + " " + P + " " + P):
                    yield (["tally", params, aggregate, partials, n], "")
        yield (["tally", G, "-", H, n], G + " " + H)
        yield (["tally", G, G + " " + H, "-", n], H + " " + P)
    for params in ("", G, G + " " + H):
        for lines in ("", " ", G, G + " " + H, G + " " + H + " " + P, G + " " + H + " " + P + " " + G,
                      G + " " + H + " " + P + " " + G + " " + H, NO_POINT + " " + G + " " + H,
                      G + " 1x " + H):
            yield (["combpk", params, lines], "")
    yield (["addec", "AAA# 0", "1"], "")
    yield (["addec", G + " AAA#", "1"], "")
    yield (["addec", "A===", "1"], "")
    yield (["addec", "A" * 100 + "B 0", "1"], "")
    yield (["addec", "A" * 40 + "B" * 12 + " 0", "1"], "")

def main():
    exe = sys.argv[1]
    for args, stdin in cases():
        run = subprocess.run([exe] + args, input=stdin.encode(), capture_output=True)
        fields = [str(run.returncode), run.stdout.hex(), run.stderr.hex(), stdin.encode().hex()]
        fields += [a.encode().hex() for a in args]
        print("\t".join(fields))

main()
