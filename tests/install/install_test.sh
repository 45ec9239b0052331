#!/usr/bin/env bash
# Installs ectally the ways a user would and builds two host programs against that copy alone:
# a C program with pkg-config and a C++ program with find_package(ectally CONFIG).
#   install_test.sh SOURCE BUILD prefix       cmake --install into a temporary prefix
#   install_test.sh SOURCE BUILD deb [DEB]    the Debian package made from BUILD (or the
#                                             package DEB, e.g. from `make deb`), unpacked
#                                             with dpkg -x
#   install_test.sh SOURCE BUILD dpkg-install the Debian package installed with dpkg -i, then
#                                             purged (root only; skipped otherwise)
# Exit status 77 means skipped.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
mode=$3
prebuilt=${4:+$(readlink -f "$4")}
work=$(mktemp -d /tmp/ectally-install-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The public headers and nothing else: the headers listed, one per line, relative to the
# include directory.
check_headers() {
  local headers
  headers=$(sort | tr '\n' ' ')
  [ "$headers" = "ectally.h ectally_api.h ectally_proof.h ectally_safe.h ectally_version.h " ] || fail "installed headers: $headers"
}

# The files a user gets, wherever they landed under ROOT.
check_tree() {
  local root=$1 libdir=$2
  [ "$(readlink "$libdir/libectally.so")" = libectally.so.0 ] || fail "libectally.so link"
  [ -f "$libdir/libectally.so.0" ] || fail "libectally.so.0"
  readelf -d "$libdir/libectally.so.0" | grep -q 'SONAME.*\[libectally.so.0\]' || fail "SONAME"
  # dpkg may be set to leave manual pages out (path-exclude, as on minimal images): then the
  # package's list is what tells.
  [ -f "$root/share/man/man1/ectally.1.gz" ] || [ "${listed_man_page:-}" = yes ] ||
    fail "manual page"
  [ -f "$libdir/cmake/ectally/ectallyConfigVersion.cmake" ] || fail "package version file"
  "$root/bin/ectally" --version | grep -qx "ectally [0-9.]*" || fail "installed ectally --version"
}

# Builds and runs both host programs against the tree under ROOT, whose libraries are in
# LIBDIR; SEARCH is "only" to keep the system's own paths out of every search.
check_consumers() {
  local root=$1 libdir=$2 search=$3
  local -a pkg_env=(env)
  local -a cmake_args=()
  if [ "$search" = only ]; then
    pkg_env=(env PKG_CONFIG_LIBDIR="$libdir/pkgconfig" PKG_CONFIG_PATH=)
    cmake_args=(-DCMAKE_PREFIX_PATH="$root" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
                -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
  fi

  # pkg-config: a dynamic link needs only -lectally; a static one adds what the library uses.
  local libs static_libs cflags
  cflags=$("${pkg_env[@]}" pkg-config --cflags ectally)
  libs=$("${pkg_env[@]}" pkg-config --libs ectally)
  static_libs=$("${pkg_env[@]}" pkg-config --static --libs ectally)
  case " $libs " in *" -lcrypto "*) fail "pkg-config --libs names OpenSSL: $libs" ;; esac
  case " $static_libs " in *" -lcrypto "*) ;; *) fail "pkg-config --static --libs: $static_libs" ;; esac
  # shellcheck disable=SC2086
  cc -std=c99 -Wall -Werror $cflags "$source_dir/tests/install/consumer.c" $libs \
    -o "$work/c_consumer"
  local loaded
  loaded=$(LD_LIBRARY_PATH="$libdir" ldd "$work/c_consumer" | awk '$1 == "libectally.so.0" { print $3 }')
  if [ -z "$loaded" ] || [ "$(readlink -f "$loaded")" != "$(readlink -f "$libdir/libectally.so.0")" ]; then
    fail "the C host loads libectally.so.0 from '$loaded', not from $libdir"
  fi
  LD_LIBRARY_PATH="$libdir" "$work/c_consumer" || fail "C host through pkg-config"

  # CMake: the package alone, no OpenSSL asked for by the host.
  cmake -S "$source_dir/tests/install/cmake_consumer" -B "$work/cmake_consumer" \
    "${cmake_args[@]}" > "$work/cmake.log" || { cat "$work/cmake.log"; fail "configure"; }
  grep -q "^ectally_DIR:PATH=$libdir/cmake/ectally$" "$work/cmake_consumer/CMakeCache.txt" ||
    fail "find_package found $(grep ^ectally_DIR "$work/cmake_consumer/CMakeCache.txt")"
  if grep -qi "openssl" "$work/cmake_consumer/CMakeCache.txt"; then
    fail "the CMake package looked for OpenSSL"
  fi
  cmake --build "$work/cmake_consumer" > "$work/build.log" || { cat "$work/build.log"; fail "build"; }
  "$work/cmake_consumer/consumer" || fail "C++ host through find_package"
}

make_deb() {
  if [ -n "${prebuilt:-}" ]; then
    deb=$prebuilt
  else
    make_package
  fi
  dpkg-deb -f "$deb" Depends | grep -q 'libssl3' || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
  dpkg-deb -c "$deb" | awk '{ print $6 }' | grep '^\./usr/include/.' | grep -v '/$' |
    sed 's|^\./usr/include/||' | check_headers
}

make_package() {
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" \
    > "$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
  deb=$(echo "$work"/package/ectally_*.deb)
  [ -f "$deb" ] || fail "no package made"
}

case $mode in
  prefix)
    cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
    libdir=$(dirname "$(dirname "$(find "$work/prefix" -name ectally.pc)")")
    (cd "$work/prefix/include" && find . -type f | sed 's|^\./||') | check_headers
    check_tree "$work/prefix" "$libdir"
    check_consumers "$work/prefix" "$libdir" only
    ;;
  deb)
    command -v dpkg-deb > /dev/null || { echo "SKIP: no dpkg-deb"; exit 77; }
    make_deb
    dpkg -x "$deb" "$work/root"
    libdir=$(dirname "$(dirname "$(find "$work/root" -name ectally.pc)")")
    check_tree "$work/root/usr" "$libdir"
    check_consumers "$work/root/usr" "$libdir" only
    ;;
  dpkg-install)
    command -v dpkg > /dev/null || { echo "SKIP: no dpkg"; exit 77; }
    [ "$(id -u)" -eq 0 ] || { echo "SKIP: dpkg -i needs root"; exit 77; }
    if dpkg-query -W -f='${Status}' ectally 2> /dev/null | grep -q "ok installed"; then
      echo "SKIP: a package ectally is installed already; it is left alone"
      exit 77
    fi
    make_deb
    trap 'dpkg --purge ectally > /dev/null 2>&1 || true; rm -rf "$work"' EXIT
    dpkg -i "$deb" > "$work/dpkg.log" || { cat "$work/dpkg.log"; fail "dpkg -i"; }
    libdir=$(dirname "$(dirname "$(dpkg -L ectally | grep '/ectally.pc$')")")
    dpkg -L ectally | grep -qx /usr/share/man/man1/ectally.1.gz && listed_man_page=yes
    check_tree /usr "$libdir"
    check_consumers /usr "$libdir" system
    if [ -f /usr/share/man/man1/ectally.1.gz ]; then
      man -w ectally > /dev/null || fail "man ectally"
    fi
    dpkg --purge ectally > "$work/dpkg.log" || { cat "$work/dpkg.log"; fail "dpkg --purge"; }
    [ ! -e /usr/bin/ectally ] || fail "purge left /usr/bin/ectally"
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
echo "ok: $mode"
