#!/usr/bin/python3
"""ectally's manifest reader against vectors that an independent reader made from the README.

    manifest_vectors_test.py VECTORS README [ECTALLY]

VECTORS is manifest_vectors.txt, README the project's README.md, ECTALLY the built command
(or the environment's ECTALLY_EXE). Every accepted vector must read as ok with the summary
the README describes, every refused one must fail with status 4 naming its line; the
independent reader must agree with each vector and with the README's worked base hash.
"""

import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manifest_reference as ref  # noqa: E402


def reference_faults(vectors):
    """The vectors the reference reader itself reads otherwise."""
    faults = []
    for v in vectors:
        data = ref.expand(v.items)
        try:
            m = ref.read(data)
        except ref.Refused as r:
            if v.accept or r.line != v.line:
                faults.append(f"{v.name}: reference: {r}")
            continue
        if not v.accept:
            faults.append(f"{v.name}: reference accepts it")
        elif ref.write(m) != data:
            faults.append(f"{v.name}: reference writes it otherwise")
        elif ref.base_hash(ref.PARAMS, data, ref.NONCE) != v.hash:
            faults.append(f"{v.name}: reference base hash differs")
    return faults


def ectally_faults(vectors, exe):
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        params = os.path.join(tmp, "params")
        with open(params, "wb") as f:
            f.write(ref.PARAMS + b"\n")
        for v in vectors:
            data = ref.expand(v.items)
            path = os.path.join(tmp, v.name)
            with open(path, "wb") as f:
                f.write(data)
            run = subprocess.run([exe, "manifest", "check", path], capture_output=True)
            out = run.stdout.decode("utf-8", "replace").rstrip("\n")
            if v.accept:
                want = f"manifest {path}: ok: {ref.summary(ref.read(data))}"
                if run.returncode != 0 or out != want:
                    faults.append(f"{v.name}: status {run.returncode}, {out!r}, expected {want!r}")
                hashed = subprocess.run([exe, "manifest", "hash", path, "--params", params,
                                         "--nonce", ref.NONCE.hex()], capture_output=True)
                said = hashed.stdout.decode("ascii", "replace").rstrip("\n")
                if hashed.returncode != 0 or said != v.hash:
                    faults.append(f"{v.name}: ectally's base hash {said!r} "
                                  f"(status {hashed.returncode}), the vector's {v.hash}")
            else:
                want = f"manifest {path}: FAIL: manifest line {v.line}: "
                if run.returncode != 4 or not out.startswith(want):
                    faults.append(f"{v.name}: status {run.returncode}, {out[:200]!r}, "
                                  f"expected status 4 and line {v.line}")
    return faults


def worked_example_faults(readme_text):
    """The README's worked base hash, recomputed by the reference from its quoted texts."""
    section = readme_text.split("A worked example:", 1)[1].split("\n### ", 1)[0]
    manifest = re.search(r"```\n(.*?)```", section, re.S).group(1).encode()
    params = re.search(r'P = b"([^"]*)"', section).group(1).encode()
    digest = re.search(r"# ([0-9a-f]{64})\n", section).group(1)
    faults = []
    try:
        m = ref.read(manifest)
    except ref.Refused as r:
        return [f"worked example: the reference refuses its manifest: {r}"]
    if ref.write(m) != manifest:
        faults.append("worked example: not canonical by the reference")
    framed = 14 + 1 + 8 + len(params) + 8 + len(manifest) + 32
    sizes = (len(params), len(manifest), framed)
    quoted = tuple(int(re.search(p, section).group(1))
                   for p in (r"\((\d+) bytes\), the manifest", r"\((\d+) bytes, each line", r"input\s+is (\d+) bytes"))
    if sizes != quoted:
        faults.append(f"worked example: sizes {sizes}, the README says {quoted}")
    if ref.base_hash(params, manifest, bytes(range(32))) != digest:
        faults.append("worked example: the reference's base hash is not the README's")
    return faults


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    exe = sys.argv[3] if len(sys.argv) == 4 else os.environ.get("ECTALLY_EXE", "")
    if not exe:
        sys.exit("no ectally command: give it as the third argument or in ECTALLY_EXE")
    with open(sys.argv[1], encoding="ascii") as f:
        vectors = ref.parse_vectors(f.read())
    with open(sys.argv[2], encoding="utf-8") as f:
        readme_text = f.read()
    accepted = sum(v.accept for v in vectors)
    if accepted < 10 or len(vectors) - accepted < 50:
        sys.exit(f"only {accepted} accepted and {len(vectors) - accepted} refused vectors read")
    faults = worked_example_faults(readme_text) + reference_faults(vectors) + ectally_faults(vectors, exe)
    for fault in faults:
        print(fault)
    print(f"{len(vectors)} vectors ({accepted} accepted), {len(faults)} faults")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
