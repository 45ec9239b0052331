#!/usr/bin/env python3
"""Holds the library's folders to the layers that doc/architecture.md describes:

    cli -> api -> steps -> record -> proof -> election -> group -> field -> base

- each folder includes headers only from the folders MAY_INCLUDE gives it (itself, the layers
  below it, and field/ from group/ and proof/ alone), and never a source file;
- nothing below cli/ reads argv or argc, and only the files of ENDS_THE_PROCESS end the process;
- doc/architecture.md quotes the table of MAY_INCLUDE exactly as table_text() writes it.

    check_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

LAYERS = ["base", "field", "group", "election", "proof", "record", "steps", "api", "cli"]

# The folders each folder's sources may include from, besides itself. The curve's arithmetic is
# reached through group/, and from proof/, whose batch verifier, ballot lanes and scalars work
# on field/'s multi-multiplication, window sums and scalars mod n directly; no other folder
# includes from field/.
MAY_INCLUDE = {
    "cli": ["api", "steps", "record", "proof", "election", "group", "base"],
    "api": ["steps", "record", "proof", "election", "group", "base"],
    "steps": ["record", "proof", "election", "group", "base"],
    "record": ["proof", "election", "group", "base"],
    "proof": ["election", "group", "field", "base"],
    "election": ["group", "base"],
    "group": ["field", "base"],
    "field": ["base"],
    "base": [],
}

# The only sources below cli/ that end the process, and how: the error stop of the exact face,
# and the broken invariant of the checking build (-DECTALLY_VERIFY=ON).
ENDS_THE_PROCESS = {
    "api/error_stop.cpp": "_Exit",
    "field/fp.cpp": "abort",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
PROCESS_END = re.compile(r"\b(exit|_Exit|quick_exit|abort|terminate)\s*\(")
ARGUMENTS = re.compile(r"\b(argv|argc)\b")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def table_text():
    """The table as doc/architecture.md quotes it."""
    lines = ["| folder | may include from (besides itself) |", "|---|---|"]
    for layer in reversed(LAYERS):
        below = ", ".join(f"`{folder}/`" for folder in MAY_INCLUDE[layer]) or "nothing"
        lines.append(f"| `{layer}/` | {below} |")
    return "\n".join(lines) + "\n"


def check_table():
    problems = []
    for layer, folders in MAY_INCLUDE.items():
        for folder in folders:
            if LAYERS.index(folder) >= LAYERS.index(layer):
                problems.append(f"check_layers.py: {layer}/ may include {folder}/, "
                                "which is no layer below it")
    return problems


def check_sources(root):
    problems = []
    for layer in LAYERS:
        for source in sorted((root / layer).glob("*")):
            if source.suffix not in (".h", ".cpp", ".S"):
                continue
            name = source.relative_to(root).as_posix()
            text = source.read_text(encoding="utf-8")
            for included in INCLUDE.findall(text):
                folder, _, file = included.partition("/")
                if not file:
                    continue
                if folder not in LAYERS:
                    problems.append(f"{name}: includes {included}, from {folder}/, "
                                    "which is no layer of the library")
                elif folder != layer and folder not in MAY_INCLUDE[layer]:
                    problems.append(f"{name}: includes {included}, but {layer}/ may include "
                                    f"only from {', '.join(MAY_INCLUDE[layer]) or 'itself'}")
                if not file.endswith(".h"):
                    problems.append(f"{name}: includes {included}, which is no header")
            if layer == "cli":
                continue
            code = COMMENT.sub("", text)
            for word in sorted(set(ARGUMENTS.findall(code))):
                problems.append(f"{name}: names {word}: only cli/ reads the command line")
            for call in sorted(set(PROCESS_END.findall(code))):
                if ENDS_THE_PROCESS.get(name) != call:
                    problems.append(f"{name}: calls {call}(): below cli/ only the error stop "
                                    "ends the process")
    for name in ENDS_THE_PROCESS:
        if not (root / name).is_file():
            problems.append(f"check_layers.py: {name}, which may end the process, is not there")
    return problems


def check_architecture(root):
    doc = root / "doc" / "architecture.md"
    if table_text() not in doc.read_text(encoding="utf-8"):
        return ["doc/architecture.md: does not quote the table of the layers as "
                "check_layers.py gives it:\n" + table_text()]
    return []


def main():
    root = pathlib.Path(sys.argv[1])
    problems = check_table() + check_sources(root) + check_architecture(root)
    for problem in problems:
        print(problem)
    if not problems:
        print("every folder includes only what the table of the layers allows it, and "
              "doc/architecture.md quotes that table")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
