#!/usr/bin/env python3
"""Summarises a valgrind log of the timing check: for each phase, each kind of report (a
conditional jump or a memory index that depends on a secret), and the innermost function of
ours and of OpenSSL's in its stack, how many distinct reports there are. Exits with status 1
when any report lies outside OpenSSL's random generator (the only code allowed one: it makes
the secret before it is marked), and with status 2 when a phase never ran to its end."""
import collections
import os
import re
import sys

# The basenames of our own sources: valgrind names a frame's file without its folder.
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUR_FILES = {
    name
    for folder in ("base", "field", "group", "election", "proof", "record", "api", "cli", "tests",
                   "tests/reference")
    for name in os.listdir(os.path.join(ROOT, folder))
    if name.endswith((".cpp", ".h"))
}

# OpenSSL's random generator: the DRBG, its AES core and the entropy source.
RANDOMNESS = re.compile(r"RAND|rand_|drbg|DRBG|ctr_|aes|AES|ossl_prov_|seed|entropy")

phase = "set-up"
counts = collections.Counter()
allowed = set()
finished = set()
block = []


def flush():
    if not block:
        return
    kind = block[0]
    if "Conditional jump" in kind:
        kind = "branch on a secret"
    elif "Use of uninitialised value" in kind:
        kind = "memory index from a secret"
    else:
        kind = kind.strip()
    frames = [line for line in block[1:] if re.search(r"(at|by) 0x", line)]
    if any("declassify_product" in f for f in frames):
        block.clear()  # the check's own declassification of a public product
        return
    if block[0].startswith("Syscall param write") and any("write_secret" in f for f in frames):
        block.clear()  # a secret written to its own secret file, which is what that file is for
        return

    def name(frame):
        match = re.search(r"0x[0-9A-F]+: (.*?) \((?:in |[\w.]+:\d+)", frame)
        text = match.group(1) if match else "?"
        return re.sub(r"\(.*", "", text).replace("ectally::", "")

    def is_ours(frame):
        source = re.search(r"\(([\w.]+):\d+\)", frame)
        return "ectally::" in frame or (source is not None and source.group(1) in OUR_FILES)

    first = frames[0] if frames else ""
    ours = next((f for f in frames if is_ours(f)), None)
    if "libcrypto" in first:
        origin = "OpenSSL"
    elif is_ours(first):
        origin = "ours"
    else:
        origin = "C++ or C library"
    where = name(first)
    if ours is not None and ours != first:
        where += f" (from {name(ours)})"
    key = (phase, origin, kind, where)
    counts[key] += 1
    if origin == "OpenSSL" and RANDOMNESS.search(name(first)):
        allowed.add(key)
    block.clear()


for raw in open(sys.argv[1], errors="replace"):
    marker = re.match(r"@@ phase ([\w-]+)", raw)
    if marker:
        flush()
        if marker.group(1) == "done":
            finished.add(phase)
        phase = marker.group(1)
        continue
    line = re.sub(r"^==\d+== ?", "", raw.rstrip("\n"))
    if not line:
        flush()
        continue
    if line.startswith(("Conditional jump", "Use of uninitialised", "Syscall param")):
        flush()
        block.append(line)
    elif block:
        block.append(line)
flush()

print("| phase | code | report | innermost function | count |")
print("|---|---|---|---|---|")
for (ph, origin, kind, where), count in sorted(counts.items()):
    if ph in ("done", "set-up"):
        continue
    print(f"| {ph} | {origin} | {kind} | {where} | {count} |")
if not any(key[0] not in ("done", "set-up") for key in counts):
    print("| all | - | none | - | 0 |")

gating = [key for key in counts if key[0] not in ("done", "set-up") and key not in allowed]
PHASES = ("keygen", "enc", "dec", "keygen-proved", "enc-proved", "dec-proved", "public-keygen",
          "public-keygen-proved", "public-enc", "public-enc-proved", "public-dec",
          "public-dec-proved", "public-check-secret", "plain-keygen", "plain-enc", "plain-dec",
          "public-keygen-split", "public-enc-audited", "public-enc-audited-v2", "trustee-secret",
          "threshold-decrypt", "step-keygen", "step-decrypt", "step-commit", "step-reveal",
          "step-shares", "step-check-shares", "step-answer", "step-threshold-decrypt")
missing = [ph for ph in PHASES if ph not in finished]
if missing:
    print(f"ctime: {', '.join(missing)} did not run to the end", file=sys.stderr)
    sys.exit(2)
if gating:
    print(f"ctime: {sum(counts[k] for k in gating)} report(s) outside OpenSSL's random generator",
          file=sys.stderr)
    sys.exit(1)
print("ctime: no report outside OpenSSL's random generator")
