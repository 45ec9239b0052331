#!/usr/bin/env python3
"""Summarises a valgrind log of the timing check: for each phase, each kind of report (a
conditional jump or a memory index that depends on a secret), and the innermost function of
ours and of OpenSSL's in its stack, how many distinct reports there are."""
import collections
import re
import sys

phase = "set-up"
counts = collections.Counter()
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

    def name(frame):
        match = re.search(r"0x[0-9A-F]+: (.*?) \((?:in |[\w.]+:\d+)", frame)
        text = match.group(1) if match else "?"
        return re.sub(r"\(.*", "", text).replace("ectally::", "")

    first = frames[0] if frames else ""
    ours = next((f for f in frames if "ectally::" in f), None)
    if "libcrypto" in first:
        origin = "OpenSSL"
    elif "ectally::" in first:
        origin = "ours"
    else:
        origin = "C++ or C library"
    where = name(first)
    if ours is not None and ours != first:
        where += f" (from {name(ours)})"
    counts[(phase, origin, kind, where)] += 1
    block.clear()


for raw in open(sys.argv[1], errors="replace"):
    marker = re.match(r"@@ phase ([\w-]+)", raw)
    if marker:
        flush()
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
