#!/usr/bin/env bash
# Fetches the Debian source of the installed libsecp256k1 into DEST and prints the path of its
# unpacked tree, for the benchmarks that build its field code (libsecp256k1 exports no field
# product). apt fetches it from this machine's own Debian mirrors, read as source lists in a
# private state directory, so the system's apt state is left alone; apt checks the files
# against the signed indexes before they are unpacked. A tree already there is reused.
#   bench/secp256k1_source.sh DEST
set -euo pipefail
dest=$(realpath -m "$1")
package=$(dpkg-query -W -f='${source:Package}' libsecp256k1-dev)
version=$(dpkg-query -W -f='${source:Version}' libsecp256k1-dev)
upstream=${version%-*}
upstream=${upstream#*:}
tree="$dest/$package-$upstream"
if [ -f "$tree/src/field_impl.h" ]; then
  echo "$tree"
  exit 0
fi
state="$dest/apt"
rm -rf "$state"
mkdir -p "$state/parts" "$state/lists/partial" "$state/cache/archives/partial"
for list in /etc/apt/sources.list.d/*.sources; do
  [ -f "$list" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$list" > "$state/parts/$(basename "$list")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$state/parts/sources.list"
fi
options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$state/parts"
  -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache")
apt-get "${options[@]}" -qq update >&2
(cd "$dest" && apt-get "${options[@]}" -qq source --download-only "$package=$version" >&2)
tar -xf "$dest/${package}_${upstream}.orig.tar."* -C "$dest"
[ -f "$tree/src/field_impl.h" ] || { echo "no field code in $tree" >&2; exit 1; }
rm -rf "$state"
echo "$tree"
