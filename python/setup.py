"""Builds the package with a copy of libectally inside it, so that the installed package finds
its library without any environment variable.

The copy is ECTALLY_BUNDLE_LIBRARY when that is set, otherwise the project's own build
(../build/libectally.so.0) when there is one. With neither, the build stops with a message:
a package without its library would install and then fail at import. ECTALLY_SYSTEM_LIBRARY=1
asks for a package without a copy instead, which uses the system's libectally.so.0 (the
Debian package libectally0, or make install).

A wheel with the library inside holds machine code but no extension module: it is tagged for
any Python 3 on this platform (py3-none-linux_x86_64), not for one interpreter.
"""

import os
import pathlib
import shutil
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution
from wheel.bdist_wheel import bdist_wheel

HERE = pathlib.Path(__file__).resolve().parent
SONAME = "libectally.so.0"
BUNDLE_VARIABLE = "ECTALLY_BUNDLE_LIBRARY"
SYSTEM_VARIABLE = "ECTALLY_SYSTEM_LIBRARY"


def uses_system_library():
    return os.environ.get(SYSTEM_VARIABLE, "") not in ("", "0")


def library_to_bundle():
    if uses_system_library():
        return None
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
        library = library_to_bundle()
        if library is None and not uses_system_library():
            raise SystemExit(
                "ectally: no libectally to put in the package: build it first (make build, "
                f"which makes ../build/{SONAME}), or name it with {BUNDLE_VARIABLE}=FILE; "
                f"{SYSTEM_VARIABLE}=1 makes a package that uses the system's {SONAME}")
        super().run()
        if library is not None:
            copy = os.path.join(self.build_lib, "ectally", SONAME)
            self.copy_file(str(library.resolve()), copy)
            # A build's library carries its debugging information: the package needs only the
            # dynamic symbols (a twentieth of the size).
            if shutil.which("strip"):
                subprocess.run(["strip", "--strip-unneeded", copy], check=True)


class LibraryDistribution(Distribution):
    """With the library inside, the wheel holds machine code: it is a platform wheel."""

    def has_ext_modules(self):
        return library_to_bundle() is not None


class PlatformWheel(bdist_wheel):
    """The library is loaded with ctypes, never built against Python's C interface: any
    Python 3 on the platform can use it."""

    def get_tag(self):
        python, abi, platform = super().get_tag()
        if not self.root_is_pure:
            python, abi = "py3", "none"
        return python, abi, platform


setup(cmdclass={"build_py": BuildWithLibrary, "bdist_wheel": PlatformWheel},
      distclass=LibraryDistribution)
