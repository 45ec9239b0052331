#!/usr/bin/env python3
"""Reads the JSON of one ectally_bench run and prints the cost ratios that the targets bound:
our arithmetic against the OpenSSL reference, and the operations against the way they ran
before, all measured in the same run.

Each ratio compares benchmarks of the same run (medians of the repetitions), so it holds up on
a noisy machine where absolute times do not.
    ratios.py BENCH_JSON
    ratios.py --paths DIR   (the runs of bench/field_paths.sh: before and after, interleaved)
"""
import glob
import json
import os
import statistics
import sys

UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load(path):
    with open(path) as f:
        data = json.load(f)
    times = {}
    for run in data["benchmarks"]:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        name = run.get("run_name", run["name"])
        times[name] = run["cpu_time"] * UNIT[run["time_unit"]]
    return data["context"], times


# libsecp256k1's field code in the chains of bench/field_bench.cpp, when the build has its
# source (ECTALLY_SECP256K1_SOURCE): as Debian builds it (assembly) and as its portable C.
SECP256K1_FIELD_FORMS = ["Asm", "Int128"]


def field_ratio(t, ours, theirs):
    """Our chain's time per step over the faster of libsecp256k1's forms, and that form; None
    without its source."""
    forms = [(t[f"BM_Secp256k1Field{theirs}{form}"], form) for form in SECP256K1_FIELD_FORMS
             if f"BM_Secp256k1Field{theirs}{form}" in t]
    if ours not in t or not forms:
        return None
    best, form = min(forms)
    return t[ours] / best, form


def field_lines(t):
    """Field figures that have no bound of their own, and libsecp256k1's product and squaring
    beside ours where the build has them."""
    ns = 1e9
    lines = [
        f"field multiplication: {t['BM_FieldMultiplication'] * ns:.1f} ns "
        f"(portable code {t['BM_FieldMultiplicationPortable'] * ns:.1f} ns); squaring "
        f"{t['BM_FieldSquaring'] * ns:.1f} ns (portable {t['BM_FieldSquaringPortable'] * ns:.1f} ns)",
        f"field inversion: divsteps {t['BM_FieldInverse'] * 1e6:.2f} us, public-value divsteps "
        f"{t['BM_FieldInverseVar'] * 1e6:.2f} us, Fermat {t['BM_FieldInverseFermat'] * 1e6:.2f} us; "
        f"square root {t['BM_FieldSquareRoot'] * 1e6:.2f} us",
    ]
    for ours, theirs, what in (("BM_FieldMultiplicationChain", "Multiplication", "product"),
                               ("BM_FieldSquaringChain", "Squaring", "squaring")):
        shown = [f"{form} {t[name] / CHAIN * ns:.1f} ns" for form in SECP256K1_FIELD_FORMS
                 if (name := f"BM_Secp256k1Field{theirs}{form}") in t]
        if ours in t and shown:
            lines.append(f"field {what} in chains: ours {t[ours] / CHAIN * ns:.1f} ns, "
                         f"libsecp256k1's " + ", ".join(shown))
    if "BM_Secp256k1FieldMultiplicationInt128" not in t:
        lines.append("libsecp256k1's field product: not in this build (bench/secp256k1_source.sh "
                     "and -DECTALLY_SECP256K1_SOURCE)")
    return lines


# The products in each step of the chain benchmarks (ECTALLY_BENCH_CHAIN_LENGTH).
CHAIN = 1000

# The benchmarks that bench/field_paths.sh runs on each path.
PATH_BENCHMARKS = ["BM_FieldMultiplication", "BM_FieldSquaring", "BM_FieldMultiplicationChain",
                   "BM_Secp256k1FieldMultiplicationAsm", "BM_Secp256k1FieldMultiplicationInt128",
                   "BM_FieldInverse",
                   "BM_FieldSquareRoot", "BM_MultiplyBySecretScalar",
                   "BM_MultiplyFixedBaseBySecretScalar", "BM_PointAddition", "BM_Decompression",
                   "BM_Radix64Reading", "BM_Secp256k1CompressedParse", "BM_PublicDoubleMultiply",
                   "BM_Enc/4", "BM_EncWithProof/4", "BM_AddecOf1000Ballots",
                   "BM_VerifyBallotInRecord"]

# Targets on the new code against the earlier build of the same sitting: (label, benchmark,
# bound); a negative bound is a lower bound on before / new, a positive one an upper bound on
# new / before.
BEFORE_TARGETS = [("enc n = 4, new / before", "BM_Enc/4", 0.45),
                  ("enc with its proof n = 4, new / before", "BM_EncWithProof/4", 0.45),
                  ("addec ballots per second, new / before (at least)", "BM_AddecOf1000Ballots",
                   -1.4),
                  ("verifying a 4-option ballot in a record, new / before",
                   "BM_VerifyBallotInRecord", 1.0)]


def paths(directory):
    """Medians over the interleaved runs of each path, and each path's time over the assembly's."""
    runs = {}
    for path in sorted(glob.glob(os.path.join(directory, "*_*.json"))):
        label = os.path.basename(path).rsplit("_", 1)[0]
        context, times = load(path)
        for name, value in times.items():
            runs.setdefault(label, {}).setdefault(name, []).append(value)
    labels = [label for label in ("assembly", "portable", "before") if label in runs]
    print(f"CPU: {context.get('num_cpus')} x {context.get('mhz_per_cpu')} MHz, "
          f"{context.get('host_name')}, {context.get('date')}; "
          f"{len(runs['assembly']['BM_PointAddition'])} interleaved runs of each")
    print()
    print("| benchmark | " + " | ".join(labels) + " | " +
          " | ".join(f"{label} / assembly" for label in labels[1:]) + " |")
    print("|---" * (2 * len(labels)) + "|")
    for name in PATH_BENCHMARKS:
        medians = [statistics.median(runs[label][name]) if name in runs[label] else None
                   for label in labels]
        if medians[0] is None:
            continue
        shown = [f"{m * 1e6:.3g} us" if m is not None else "-" for m in medians]
        ratios = [f"{m / medians[0]:.3g}" if m is not None else "-" for m in medians[1:]]
        print(f"| {name} | " + " | ".join(shown) + " | " + " | ".join(ratios) + " |")
    # Each path's decompression against libsecp256k1's compressed parse of the same runs, and
    # its addec throughput against the assembly's.
    print()
    for label in labels:
        t = {name: statistics.median(values) for name, values in runs[label].items()}
        if "BM_Decompression" in t and "BM_Secp256k1CompressedParse" in t:
            print(f"{label}: decompression / libsecp256k1's compressed parse "
                  f"{t['BM_Decompression'] / t['BM_Secp256k1CompressedParse']:.3g}")
        if "BM_AddecOf1000Ballots" in t:
            print(f"{label}: addec {1000 / t['BM_AddecOf1000Ballots']:.0f} ballots/s")
        product = field_ratio(t, "BM_FieldMultiplicationChain", "Multiplication")
        if product is not None:
            print(f"{label}: field product / libsecp256k1's fe_mul ({product[1]}) "
                  f"{product[0]:.3g}")
    if "before" not in runs:
        return 0
    print()
    print("| target | measured | bound | holds |")
    print("|---|---|---|---|")
    for label, name, bound in BEFORE_TARGETS:
        new = statistics.median(runs["assembly"][name])
        old = statistics.median(runs["before"][name])
        ratio = old / new if bound < 0 else new / old
        holds = ratio >= -bound if bound < 0 else ratio <= bound
        shown = f">= {-bound:g}" if bound < 0 else f"{bound:.3g}"
        print(f"| {label} | {ratio:.3g} | {shown} | {'yes' if holds else 'NO'} |")
    k_p = statistics.median(runs["assembly"]["BM_MultiplyBySecretScalar"])
    ballot = statistics.median(runs["assembly"]["BM_VerifyBallotInRecord"])
    print(f"| verifying a 4-option ballot in a record / k*P (new) | {ballot / k_p:.3g} | 22 | "
          f"{'yes' if ballot / k_p <= 22 else 'NO'} |")
    return 0


def main():
    if sys.argv[1] == "--paths":
        return paths(sys.argv[2])
    context, t = load(sys.argv[1])
    mult = t["BM_MultiplyBySecretScalar"]
    decompress = t["BM_Decompression"]
    add = t["BM_PointAddition"]
    rows = [
        ("secret k*P, ours / libsecp256k1's tweak_mul", mult / t["BM_Secp256k1TweakMul"], 1.3),
        ("decompression, ours / libsecp256k1's compressed-key parse",
         decompress / t["BM_Secp256k1CompressedParse"], 1.1),
        ("field multiplication, mulx/adx / portable", t["BM_FieldMultiplication"]
         / t["BM_FieldMultiplicationPortable"], 1.0),
        ("field inversion, divsteps / Fermat", t["BM_FieldInverse"] / t["BM_FieldInverseFermat"],
         1.0),
        ("secret k*P, ours / OpenSSL's ladder",
         mult / t["BM_ReferenceMultiplyBySecretScalar"], 1 / 5),
        ("decompression, ours / OpenSSL's", decompress / t["BM_ReferenceDecompression"], 1 / 2),
        ("point addition, ours / OpenSSL's", add / t["BM_ReferencePointAddition"], 1 / 2),
        ("enc n = 4, new / before", t["BM_Enc/4"] / t["BM_ReferenceEnc/4"], 1 / 4),
        ("dec of 4 options, new / before", t["BM_DecOf4Options"] / t["BM_ReferenceDecOf4Options"],
         1 / 4),
        ("addec ballots per second, new / before (at least)",
         t["BM_ReferenceAddecOf1000Ballots"] / t["BM_AddecOf1000Ballots"], -1.8),
        ("tally: an unmatched option / linear scan of 100000 candidates",
         t["BM_TallyMatchingNothing"] / 4 / (100000 * t["BM_LinearScanCandidate"]), 1e-4),
        ("addec: per ballot / (8 decompressions + 8 additions)",
         t["BM_AddecOf1000Ballots"] / 1000 / (8 * (decompress + add)), 1.25),
        ("dec: per option / (decompression + multiplication)",
         t["BM_DecOf4Options"] / 4 / (decompress + mult), 1.15),
        ("enc: per option / two multiplications", t["BM_Enc/4"] / 4 / (2 * mult), 1.15),
        ("curve context set-up and tear-down / enc with n = 1",
         t["BM_ContextSetUpAndTearDown"] / t["BM_Enc/1"], 0.10),
        ("enc with its proof / enc alone, n = 4", t["BM_EncWithProof/4"] / t["BM_Enc/4"], 5.0),
        ("verifying a 4-option ballot in a record / k*P",
         t["BM_VerifyBallotInRecord"] / mult, 22.0),
        ("secret k*B from a base's table / libsecp256k1's tweak_mul",
         t["BM_MultiplyFixedBaseBySecretScalar"] / t["BM_Secp256k1TweakMul"], 1.3),
        ("enc with its version-2 proof / enc alone, n = 4",
         t["BM_EncWithProofV2/4"] / t["BM_Enc/4"], 5.0),
        ("version-2 4-option ballot in a record, batches of 64, per ballot / k*P",
         t["BM_VerifyBallotV2InRecordBatched/64"] / 64 / mult, 6.0),
        ("the same, batches of 256 (what `ectally verify` takes), per ballot / k*P",
         t["BM_VerifyBallotV2InRecordBatched/256"] / 256 / mult, 6.0),
    ]
    product = field_ratio(t, "BM_FieldMultiplicationChain", "Multiplication")
    if product is not None:
        rows.insert(2, (f"field multiplication, ours / libsecp256k1's fe_mul ({product[1]}), "
                        "in chains", product[0], 1.1))
    print(f"CPU: {context.get('num_cpus')} x {context.get('mhz_per_cpu')} MHz, "
          f"{context.get('host_name')}, {context.get('date')}")
    print()
    print("| target | measured | bound | holds |")
    print("|---|---|---|---|")
    failed = False
    # A negative bound is a lower bound on the ratio: -1.8 reads "at least 1.8".
    for label, ratio, bound in rows:
        holds = ratio >= -bound if bound < 0 else ratio <= bound
        failed |= not holds
        shown = f">= {-bound:g}" if bound < 0 else f"{bound:.3g}"
        print(f"| {label} | {ratio:.3g} | {shown} | {'yes' if holds else 'NO'} |")
    print()
    for line in field_lines(t):
        print(line)
    print(f"a*P + b*Q on public values, tables of width 5 made for it: "
          f"{t['BM_PublicDoubleMultiply'] / mult:.2f} k*P; a table of a fixed base: "
          f"{t['BM_FixedBaseTable'] / mult:.2f} k*P, a product by it "
          f"{t['BM_MultiplyFixedBaseBySecretScalar'] / mult:.2f} k*P")
    print(f"linear scan per candidate: {t['BM_LinearScanCandidate'] * 1e6:.1f} us; "
          f"tally gain on an unmatched option: "
          f"{100000 * t['BM_LinearScanCandidate'] / (t['BM_TallyMatchingNothing'] / 4):.0f}x")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
