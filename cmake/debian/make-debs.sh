#!/bin/sh
# Makes the three Debian packages of a CMake build, laid out for /usr, as Debian splits a
# library: libectally0 (the shared library), libectally-dev (headers, the link libectally.so,
# the static library, pkg-config and CMake files) and ectally (the command line and its manual
# page). Each is its install component, stripped, with its copyright file and changelog.
#   cmake/debian/make-debs.sh BUILD OUTDIR
# Prints the packages made, one path a line.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BUILD OUTDIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
umask 022

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "$build: not a configured build of ectally" >&2; exit 1; }
logged=$(sed -n '1s/^ectally (\([^)]*\)).*/\1/p' "$here/changelog")
if [ "$logged" != "$version" ]; then
  echo "$here/changelog: its latest entry is $logged, the build is $version" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)

work=$(mktemp -d /tmp/ectally-debs-XXXXXX)
trap 'rm -rf "$work"' EXIT

# What dpkg-shlibdeps finds that the programs and shared libraries under ROOT load, as a
# Depends value.
shared_library_depends() {
  root=$1
  mkdir -p "$work/shlibdeps/debian"
  printf 'Source: ectally\n\nPackage: ectally\nArchitecture: any\n' > "$work/shlibdeps/debian/control"
  find "$root" -type f \( -path '*/bin/*' -o -name '*.so.*' \) > "$work/elf-files"
  # shellcheck disable=SC2046
  (cd "$work/shlibdeps" && dpkg-shlibdeps -O $(sed 's/^/-e/' "$work/elf-files")) |
    sed -n 's/^shlibs:Depends=//p'
}

make_package() {
  package=$1
  root=$work/$package
  DESTDIR=$root cmake --install "$build" --prefix /usr --component "$package" > /dev/null
  # Stripped as dh_strip does: programs and shared libraries keep only their dynamic symbols,
  # the static library keeps its symbols and loses its debugging sections.
  find "$root" -type f \( -path '*/bin/*' -o -name '*.so.*' \) -exec strip --strip-unneeded \
    --remove-section=.comment --remove-section=.note {} +
  find "$root" -type f -name '*.a' -exec strip --strip-debug --remove-section=.comment \
    --remove-section=.note --enable-deterministic-archives {} +
  doc=$root/usr/share/doc/$package
  mkdir -p "$doc" "$root/DEBIAN"
  cp "$here/copyright" "$doc/copyright"
  gzip -9n < "$here/changelog" > "$doc/changelog.gz"
  # Debian's modes: programs 0755, everything else (shared libraries included) 0644.
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -exec chmod 0644 {} +
  [ ! -d "$root/usr/bin" ] || chmod 0755 "$root"/usr/bin/*

  depends=
  case $package in
    libectally0 | ectally) depends=$(shared_library_depends "$root") ;;
  esac
  size=$(du -sk "$root" | cut -f1)
  sed -e "s/@VERSION@/$version/g" -e "s/@ARCH@/$arch/g" -e "s/@SIZE@/$size/g" \
    -e "s/@DEPENDS@/$depends/g" "$here/$package.control" > "$root/DEBIAN/control"
  if [ "$package" = libectally0 ]; then
    cp "$here/libectally0.triggers" "$root/DEBIAN/triggers"
    printf 'libectally 0 libectally0 (>= %s)\n' "$version" > "$root/DEBIAN/shlibs"
  fi
  (cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$root/DEBIAN/md5sums"
  chmod 0644 "$root"/DEBIAN/*
  deb=$out/${package}_${version}_$arch.deb
  dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" > /dev/null
  echo "$deb"
}

for package in libectally0 libectally-dev ectally; do
  make_package "$package"
done
