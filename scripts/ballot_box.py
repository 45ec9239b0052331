#!/usr/bin/env python3
"""The booth's ballot box from a checkout, as `python3 -m ectally.ballot_box` runs it:

    python3 scripts/ballot_box.py FOLDER --booth build/booth [--port P] [--timeout SECONDS]
                                  [--connections N]

The package is the checkout's (python/), and its library the one the package's tests take from
a checkout: ECTALLY_LIBRARY when set, otherwise the build folder's (build/, or $ECTALLY_BUILD)
when it is built, otherwise the package's own search (its bundled copy, the system's).
"""

import os
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BUILD = Path(os.environ.get("ECTALLY_BUILD") or ROOT / "build")

if not os.environ.get("ECTALLY_LIBRARY") and (BUILD / "libectally.so.0").is_file():
    os.environ["ECTALLY_LIBRARY"] = str(BUILD / "libectally.so.0")
sys.path.insert(0, str(ROOT / "python"))

from ectally import ballot_box  # noqa: E402  (after the package's folder and library are set)

if __name__ == "__main__":
    ballot_box.main()
