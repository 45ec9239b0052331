"""Which library is loaded, and its version."""

import os
import pathlib
import re

import pytest

import ectally
from ectally import _library

PROJECT = pathlib.Path(__file__).resolve().parents[2]


def test_the_library_named_by_the_variable_is_the_one_loaded():
    named = os.environ.get(_library.LIBRARY_VARIABLE)
    if not named:
        pytest.skip(f"{_library.LIBRARY_VARIABLE} is not set")
    assert os.path.samefile(ectally.library_path, named)


def test_versions_of_package_library_and_project_agree():
    cmake = (PROJECT / "CMakeLists.txt").read_text()
    project_version = re.search(r"project\(ectally VERSION (\d+\.\d+\.\d+)", cmake).group(1)
    assert ectally.version() == project_version
    assert ectally.__version__ == project_version
    assert _library.SONAME == f"libectally.so.{project_version.split('.')[0]}"


def test_without_the_variable_the_bundled_copy_comes_first(monkeypatch, tmp_path):
    monkeypatch.delenv(_library.LIBRARY_VARIABLE, raising=False)
    places = _library.candidates()
    bundled = pathlib.Path(_library.__file__).with_name(_library.SONAME)
    expected_first = str(bundled) if bundled.is_file() else _library.SONAME
    assert places[0] == expected_first
    assert _library.SONAME in places  # the system's library, by its name


def test_a_named_library_that_is_missing_says_what_was_tried(monkeypatch, tmp_path):
    missing = str(tmp_path / "libectally.so.0")
    monkeypatch.setenv(_library.LIBRARY_VARIABLE, missing)
    assert _library.candidates() == [missing]
    with pytest.raises(OSError, match=re.escape(missing)):
        _library.load()


def test_a_library_without_the_safe_calls_is_refused(monkeypatch):
    # The C library itself is a shared library without any ectally_* call.
    monkeypatch.setenv(_library.LIBRARY_VARIABLE, "libc.so.6")
    with pytest.raises(OSError, match="lacks ectally_"):
        _library.load()
