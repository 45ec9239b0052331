#!/usr/bin/env python3
"""Checks that each folder of the library includes only itself and the folders below it:

    cli -> api -> record -> proof -> election -> group -> field -> base

    check_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

LAYERS = ["base", "field", "group", "election", "proof", "record", "api", "cli"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def main():
    root = pathlib.Path(sys.argv[1])
    problems = []
    for rank, layer in enumerate(LAYERS):
        for source in sorted((root / layer).glob("*")):
            if source.suffix not in (".h", ".cpp", ".S"):
                continue
            for folder in INCLUDE.findall(source.read_text(encoding="utf-8")):
                if folder not in LAYERS:
                    problems.append(f"{source.relative_to(root)}: includes from {folder}/, "
                                    "which is no layer of the library")
                elif LAYERS.index(folder) > rank:
                    problems.append(f"{source.relative_to(root)}: includes from {folder}/, "
                                    f"a layer above {layer}/")
    for problem in problems:
        print(problem)
    if not problems:
        print("every folder includes only itself and the layers below it")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
