"""The booth's ballot box started as its users start it: the package's module
(`python3 -m ectally.ballot_box`) and, from a checkout, the README's command as written."""

import os
import re
import shlex
import subprocess
import sys
import urllib.request
from pathlib import Path

import pytest

import ectally

ROOT = Path(__file__).resolve().parents[2]
README = ROOT / "README.md"
# Far longer than a start takes on a loaded machine; reached only when the box misbehaves.
PATIENCE_SECONDS = 30.0


def readme_command() -> str:
    """The box's command in the README's section on the booth, without its comment."""
    section = README.read_text().split("## The voter's booth in the browser", 1)[1]
    line = next(line for line in section.split("\n")
                if line.startswith("python3 scripts/ballot_box.py "))
    return line.split("#", 1)[0].strip()


def checkout_environment() -> dict:
    """The environment of a user in a checkout after `make build`: no PYTHONPATH and no
    ECTALLY_LIBRARY; the build folder is this suite's (build/ unless ECTALLY_BUILD says)."""
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("PYTHONPATH", "ECTALLY_LIBRARY", "ECTALLY_BUILD")}
    library = Path(ectally.library_path)
    if library.name == "libectally.so.0" and library.parent != ROOT / "build":
        environment["ECTALLY_BUILD"] = str(library.parent)
    return environment


@pytest.fixture
def open_election(tmp_path):
    folder = tmp_path / "election"
    election = ectally.Election(folder)
    election.new(3)
    election.keygen(1, tmp_path / "trustee-1.secret")
    election.open()
    return folder


def test_the_module_gives_its_help():
    ran = subprocess.run([sys.executable, "-m", "ectally.ballot_box", "--help"],
                         capture_output=True, text=True, timeout=PATIENCE_SECONDS)
    assert (ran.returncode, ran.stderr) == (0, ""), ran.stderr
    for option in ("--booth", "--port", "--timeout SECONDS", "--connections N"):
        assert option in ran.stdout


@pytest.mark.skipif(not (ROOT / "scripts" / "ballot_box.py").is_file(),
                    reason="no checkout around the package")
def test_the_readme_command_serves_the_election_from_a_checkout(open_election):
    command = readme_command()
    # The README's port may be taken on a shared machine: the box picks a free one instead.
    assert " FOLDER " in command and command.endswith(" --port 8080"), command
    arguments = shlex.split(command.replace(" FOLDER ", f" {shlex.quote(str(open_election))} ")
                            .replace(" --port 8080", " --port 0"))
    box = subprocess.Popen(arguments, cwd=ROOT, env=checkout_environment(), text=True,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        line = box.stdout.readline()
        address = re.fullmatch(r"serving the booth on (http://127\.0\.0\.1:[0-9]+/)\n", line)
        if not address:
            box.kill()
            pytest.fail(f"the box did not start: {line!r} {box.communicate()[1]}")
        with urllib.request.urlopen(address.group(1) + "election/option-count",
                                    timeout=PATIENCE_SECONDS) as answer:
            assert (answer.status, answer.read()) == (200, b"3\n")
    finally:
        box.kill()
        box.communicate()
