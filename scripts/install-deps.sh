#!/usr/bin/env bash
# Installs what a purpose needs on a Debian 12 machine (as root), from
# scripts/packages.txt: the unmarked packages, and those marked with one of
# the purposes given.
# Usage: scripts/install-deps.sh [wine] [video] [web] [bench] [test]
#   (no purpose: what building and running natively needs; test: every
#   package)
set -euo pipefail
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
here=$(cd "$(dirname "$0")" && pwd)
wanted=" "
for purpose in "$@"; do
  case $purpose in
    wine | video | web | bench) wanted+="$purpose " ;;
    test) wanted+="wine video web bench test " ;;
    *)
      echo "install-deps: unknown purpose '$purpose' (wine, video, web, bench or test)" >&2
      exit 2
      ;;
  esac
done

packages=()
while read -r name purpose _; do
  [ -n "$name" ] && [ "${name:0:1}" != "#" ] || continue
  [ -z "$purpose" ] || [[ "$wanted" == *" $purpose "* ]] || continue
  packages+=("$name")
done <"$here/packages.txt"

# A name an installed package provides counts as installed (a nodejs that
# brings its own npm conflicts with Debian's npm).
provided=" $(dpkg-query -W -f='${Status}|${Provides}\n' 2>/dev/null | sed -n 's/^install ok installed|//p' |
  tr ',' '\n' | sed 's/(.*//; s/ //g' | tr '\n' ' ') "
missing=()
foreign=no
for p in "${packages[@]}"; do
  [[ "$p" == *:i386 ]] && foreign=yes
  [[ "$provided" == *" $p "* ]] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (run as root to install): ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt=(-o DPkg::Lock::Timeout=600)
# 32-bit packages come from the i386 architecture; installing them brings
# the machine's 64-bit base packages up to the archive's versions.
if [ "$foreign" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update "${apt[@]}"
apt-get install -y "${apt[@]}" --no-install-recommends "${missing[@]}"
