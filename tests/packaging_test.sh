#!/usr/bin/env bash
# Installing yields the five programs and their five manual pages, and the
# Debian package holds exactly the same files.
#
#   tests/packaging_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

expected="bin/ZIMAREOR
bin/ZIMPPATH
bin/ZIMPREOR
bin/ZIMREEXE
bin/ZIMXREXE
share/man/man1/ZIMAREOR.1.gz
share/man/man1/ZIMPPATH.1.gz
share/man/man1/ZIMPREOR.1.gz
share/man/man1/ZIMREEXE.1.gz
share/man/man1/ZIMXREXE.1.gz"

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
installed=$(cd "$scratch/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  echo "installed files differ:"; diff <(echo "$expected") <(echo "$installed"); exit 1
fi
for page in "$scratch"/prefix/share/man/man1/*.1.gz; do
  warnings=$(gzip -dc "$page" | groff -ww -man -Tutf8 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then echo "$page: $warnings"; exit 1; fi
done

(cd "$build" && cpack -G DEB -B "$scratch/package" > /dev/null)
deb=$(ls "$scratch"/package/*.deb)
packaged=$(dpkg -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | LC_ALL=C sort)
if [ "$packaged" != "$expected" ]; then
  echo "packaged files differ:"; diff <(echo "$expected") <(echo "$packaged"); exit 1
fi
echo "install and package hold the same ten files"
