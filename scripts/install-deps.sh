#!/usr/bin/env bash
# Installs what ectally needs to build and test on Debian, when something is missing.
# As root it runs apt-get; otherwise it prints the one apt-get line needed and stops.
set -euo pipefail

# python3 runs the allocation failure sweep; pkg-config and man-db serve the install tests (the
# pkg-config hosts, the manual page); python3-mypy checks the Python package's types;
# python3-cryptography lets tests/vectors/make_proof_vectors.py remake the sealed-share
# answers. Other targets name what they add, such as lintian for `make lintian`.
packages=(build-essential cmake libssl-dev libgtest-dev python3 pkg-config man-db python3-pytest python3-pip python3-setuptools python3-wheel python3-venv python3-distributed python3-dask python3-mypy python3-cryptography "$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "ectally needs these packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
