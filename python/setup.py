"""Builds the package with a copy of libectally inside it, so that the installed package finds
its library without any environment variable.

The copy is ECTALLY_BUNDLE_LIBRARY when that is set, otherwise the project's own build
(../build/libectally.so.0) when there is one. With neither, the package is built without a
copy and uses the system's libectally.so.0 (the Debian package, or make install).
"""

import os
import pathlib

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = pathlib.Path(__file__).resolve().parent
SONAME = "libectally.so.0"
BUNDLE_VARIABLE = "ECTALLY_BUNDLE_LIBRARY"


def library_to_bundle():
    named = os.environ.get(BUNDLE_VARIABLE)
    if named:
        path = pathlib.Path(named)
        if not path.is_file():
            raise SystemExit(f"{BUNDLE_VARIABLE}={named}: no such file")
        return path
    built = HERE.parent / "build" / SONAME
    return built if built.is_file() else None


class BuildWithLibrary(build_py):
    """build_py, then the library copied in beside the modules (the file itself, not the
    symbolic link that names it)."""

    def run(self):
        super().run()
        library = library_to_bundle()
        if library is None:
            self.announce("ectally: no libectally to copy in; the system's will be used", 2)
            return
        self.copy_file(str(library.resolve()), os.path.join(self.build_lib, "ectally", SONAME))


class LibraryDistribution(Distribution):
    """With the library inside, the wheel holds machine code: it is tagged for this platform."""

    def has_ext_modules(self):
        return library_to_bundle() is not None


setup(cmdclass={"build_py": BuildWithLibrary}, distclass=LibraryDistribution)
