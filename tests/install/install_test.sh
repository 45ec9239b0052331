#!/usr/bin/env bash
# Installs ectally the ways a user would and builds host programs against that copy alone: a C
# program with pkg-config, linked with the shared library and with the static one
# (pkg-config --static), a C++ program with find_package(ectally CONFIG), likewise both ways,
# and the C program in a C project with find_package(ectally CONFIG COMPONENTS static).
#   install_test.sh SOURCE BUILD prefix        cmake --install into a temporary prefix
#   install_test.sh SOURCE BUILD deb [DEB...]  the three Debian packages made from BUILD by
#                                              cmake/debian/make-debs.sh (or the packages
#                                              DEB..., e.g. from `make deb`), unpacked with
#                                              dpkg -x into one tree
#   install_test.sh SOURCE BUILD dpkg-install  the three packages installed with dpkg -i, then
#                                              purged (root only; skipped otherwise)
# Exit status 77 means skipped.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
mode=$3
shift 3
prebuilt=()
for deb in "$@"; do prebuilt+=("$(readlink -f "$deb")"); done
packages=(libectally0 libectally-dev ectally)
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
  [ "$headers" = "ectally.h ectally_api.h ectally_audit.h ectally_credential.h ectally_election.h ectally_manifest.h ectally_proof.h ectally_safe.h ectally_threshold.h ectally_version.h " ] || fail "installed headers: $headers"
}

# The files a user gets, wherever they landed under ROOT.
check_tree() {
  local root=$1 libdir=$2
  [ "$(readlink "$libdir/libectally.so")" = libectally.so.0 ] || fail "libectally.so link"
  [ -f "$libdir/libectally.so.0" ] || fail "libectally.so.0"
  [ -f "$libdir/libectally.a" ] || fail "libectally.a"
  readelf -d "$libdir/libectally.so.0" | grep -q 'SONAME.*\[libectally.so.0\]' || fail "SONAME"
  # The installed library and executable export what the headers mark ECTALLY_API (the
  # build's list of those names), no more and no less.
  local binary
  for binary in "$libdir/libectally.so.0" "$root/bin/ectally"; do
    cmp -s <(nm -D --defined-only "$binary" | awk '$2 == "T" && $3 !~ /@/ { print $3 }' | sort) \
      <(sort "$build/ectally_exports.txt") || fail "exported functions of $binary"
  done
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
    # The tree's own .pc first; OpenSSL's libcrypto.pc (named by Requires.private) from the
    # system, where a static link finds libcrypto.
    pkg_env=(env PKG_CONFIG_LIBDIR="$libdir/pkgconfig:$(pkg-config --variable=pcfiledir libcrypto)"
             PKG_CONFIG_PATH=)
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

  # The static library with what `pkg-config --static` adds: the host needs no libectally.so.
  # shellcheck disable=SC2086
  cc -std=c99 -Wall -Werror $cflags "$source_dir/tests/install/consumer.c" \
    ${static_libs/-lectally /-l:libectally.a } -o "$work/c_static_consumer" ||
    fail "static C host with $static_libs"
  if readelf -d "$work/c_static_consumer" | grep -q 'NEEDED.*libectally'; then
    fail "the static C host loads libectally.so"
  fi
  env -u LD_LIBRARY_PATH "$work/c_static_consumer" || fail "static C host through pkg-config"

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

  # CMake with the component static: ectally::ectally_static, which brings OpenSSL along.
  cmake -S "$source_dir/tests/install/cmake_consumer" -B "$work/cmake_static_consumer" \
    -DCONSUMER_STATIC=ON "${cmake_args[@]}" > "$work/cmake.log" ||
    { cat "$work/cmake.log"; fail "configure (static)"; }
  cmake --build "$work/cmake_static_consumer" > "$work/build.log" ||
    { cat "$work/build.log"; fail "build (static)"; }
  if readelf -d "$work/cmake_static_consumer/consumer" | grep -q 'NEEDED.*libectally'; then
    fail "the static C++ host loads libectally.so"
  fi
  "$work/cmake_static_consumer/consumer" || fail "static C++ host through find_package"

  # A C project (no C++ compiler enabled) with the component static: the C compiler links, so
  # the target must name the C++ runtime itself.
  cmake -S "$source_dir/tests/install/cmake_c_consumer" -B "$work/cmake_c_consumer" \
    "${cmake_args[@]}" > "$work/cmake.log" ||
    { cat "$work/cmake.log"; fail "configure (C, static)"; }
  if grep -q '^CMAKE_CXX_COMPILER' "$work/cmake_c_consumer/CMakeCache.txt"; then
    fail "the C host enabled a C++ compiler"
  fi
  cmake --build "$work/cmake_c_consumer" > "$work/build.log" ||
    { tail -n 20 "$work/build.log"; fail "build (C, static)"; }
  if readelf -d "$work/cmake_c_consumer/consumer" | grep -q 'NEEDED.*libectally'; then
    fail "the static C host loads libectally.so"
  fi
  "$work/cmake_c_consumer/consumer" || fail "static C host through find_package"
}

# The three packages in debs[], in the order of packages[]: those named on the command line or
# those made from BUILD. Each must hold its own part of the files and nothing else.
make_deb() {
  if [ ${#prebuilt[@]} -gt 0 ]; then
    debs=("${prebuilt[@]}")
  else
    "$source_dir/cmake/debian/make-debs.sh" "$build" "$work/package" > "$work/debs.log" ||
      { cat "$work/debs.log"; fail "make-debs.sh"; }
    mapfile -t debs < "$work/debs.log"
  fi
  [ ${#debs[@]} -eq ${#packages[@]} ] || fail "${#debs[@]} packages: ${debs[*]}"
  local i
  for i in "${!packages[@]}"; do
    [ "$(dpkg-deb -f "${debs[$i]}" Package)" = "${packages[$i]}" ] ||
      fail "${debs[$i]} is not ${packages[$i]}"
    check_package "${packages[$i]}" "${debs[$i]}"
  done
}

# The files of one package, one per line without the leading ./.
package_files() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||'
}

check_package() {
  local package=$1 deb=$2 files
  files=$(package_files "$deb")
  grep -qx "usr/share/doc/$package/copyright" <<< "$files" || fail "$package: no copyright file"
  grep -qx "usr/share/doc/$package/changelog.gz" <<< "$files" || fail "$package: no changelog"
  case $package in
    libectally0)
      dpkg-deb -f "$deb" Depends | grep -q 'libssl3' || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
      [ "$(grep -v '^usr/share/doc/' <<< "$files" | sed 's|.*/||' | sort | tr '\n' ' ')" = \
        "libectally.so.0 libectally.so.0.$(dpkg-deb -f "$deb" Version | cut -d. -f2-) " ] ||
        fail "libectally0 holds $(tr '\n' ' ' <<< "$files")"
      dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' ||
        fail "libectally0 has no ldconfig trigger"
      if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q 'post\(inst\|rm\)'; then
        fail "libectally0 has maintainer scripts"
      fi
      ;;
    libectally-dev)
      grep '^usr/include/.' <<< "$files" | sed 's|^usr/include/||' | check_headers
      local name
      for name in libectally.so libectally.a pkgconfig/ectally.pc cmake/ectally/ectallyConfig.cmake; do
        grep -q "^usr/lib/.*$name$" <<< "$files" || fail "libectally-dev lacks $name"
      done
      if grep -q 'libectally\.so\.' <<< "$files"; then fail "libectally-dev holds the library"; fi
      ;;
    ectally)
      [ "$(grep -v '^usr/share/doc/' <<< "$files" | tr '\n' ' ')" = \
        "usr/bin/ectally usr/share/man/man1/ectally.1.gz " ] ||
        fail "ectally holds $(tr '\n' ' ' <<< "$files")"
      ;;
  esac
  # Stripped: no symbol table left in the programs and shared libraries.
  local elf
  dpkg -x "$deb" "$work/check-$package"
  while IFS= read -r elf; do
    if readelf -S "$work/check-$package/$elf" | grep -q '\.symtab\|\.debug_'; then
      fail "$package: $elf is not stripped"
    fi
  done < <(grep '^usr/bin/\|\.so\.[0-9.]*$' <<< "$files")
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
    for deb in "${debs[@]}"; do dpkg -x "$deb" "$work/root"; done
    libdir=$(dirname "$(dirname "$(find "$work/root" -name ectally.pc)")")
    check_tree "$work/root/usr" "$libdir"
    check_consumers "$work/root/usr" "$libdir" only
    ;;
  dpkg-install)
    command -v dpkg > /dev/null || { echo "SKIP: no dpkg"; exit 77; }
    [ "$(id -u)" -eq 0 ] || { echo "SKIP: dpkg -i needs root"; exit 77; }
    for package in "${packages[@]}"; do
      if dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "ok installed"; then
        echo "SKIP: a package $package is installed already; it is left alone"
        exit 77
      fi
    done
    make_deb
    trap 'dpkg --purge "${packages[@]}" > /dev/null 2>&1 || true; rm -rf "$work"' EXIT
    dpkg -i "${debs[@]}" > "$work/dpkg.log" || { cat "$work/dpkg.log"; fail "dpkg -i"; }
    libdir=$(dirname "$(dirname "$(dpkg -L libectally-dev | grep '/ectally.pc$')")")
    dpkg -L ectally | grep -qx /usr/share/man/man1/ectally.1.gz && listed_man_page=yes
    # The trigger has run ldconfig: the loader's cache knows the library (by the path it
    # searched, /lib or /usr/lib alike on a merged /usr).
    cached=$(ldconfig -p | awk '$1 == "libectally.so.0" { print $NF; exit }')
    [ -n "$cached" ] && [ "$(readlink -f "$cached")" = "$(readlink -f "$libdir/libectally.so.0")" ] ||
      fail "ldconfig's cache has '$cached' for $libdir/libectally.so.0"
    check_tree /usr "$libdir"
    check_consumers /usr "$libdir" system
    if [ -f /usr/share/man/man1/ectally.1.gz ]; then
      man -w ectally > /dev/null || fail "man ectally"
    fi
    dpkg --purge "${packages[@]}" > "$work/dpkg.log" || { cat "$work/dpkg.log"; fail "dpkg --purge"; }
    [ ! -e /usr/bin/ectally ] || fail "purge left /usr/bin/ectally"
    [ ! -e "$libdir/libectally.so.0" ] || fail "purge left $libdir/libectally.so.0"
    if ldconfig -p | grep -q "libectally.so.0 "; then fail "ldconfig's cache still has libectally"; fi
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
echo "ok: $mode"
