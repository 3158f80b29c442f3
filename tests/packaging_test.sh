#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A packager's build: a plain configure of the source tree, without a build
# type and without GoogleTest, builds the programs alone in Release, with a
# note. Installing it yields the programs, their manual pages, the file
# format's page, the copyright file and the changelog; the Debian package
# holds exactly the same files, depends on versioned libraries, and lintian
# finds no error and no warning in it.
#
#   tests/packaging_test.sh SOURCE_DIR CXX_COMPILER PROGRAM...
set -euo pipefail
source=$(cd "$1" && pwd)
compiler=$2
shift 2
programs=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build
fail() { echo "$*"; exit 1; }

# The plain build.
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; fail "plain configure failed"; }
grep -q '^GoogleTest not found: building the programs without the tests' \
  "$scratch/configure.log" || fail "no note that the tests are left out"
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" ||
  fail "a plain configure is not a Release build"
cmake --build "$build" -j 4 > "$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log"; fail "plain build failed"; }
built=$(cd "$build" && find . -type f -perm -u+x ! -path '*/CMakeFiles/*' |
  sed 's|^\./||' | LC_ALL=C sort)
expected_built=$(printf 'bin/%s\n' "${programs[@]}" | LC_ALL=C sort)
[ "$built" = "$expected_built" ] ||
  fail "plain build made other programs than the suite's:
$(diff <(echo "$expected_built") <(echo "$built"))"

expected=$( {
  printf 'bin/%s\n' "${programs[@]}"
  printf 'share/man/man1/%s.1.gz\n' "${programs[@]}"
  echo share/man/man5/zimsuite.5.gz
  echo share/doc/zimsuite/copyright
  echo share/doc/zimsuite/changelog.gz
} | LC_ALL=C sort)

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
installed=$(cd "$scratch/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] ||
  fail "installed files differ:
$(diff <(echo "$expected") <(echo "$installed"))"

# The copyright file carries the license word for word.
license_body=$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")
copyright_body=$(sed -n '/^License: Expat$/,$p' \
  "$scratch/prefix/share/doc/zimsuite/copyright" |
  tail -n +2 | sed 's/^ //; s/^\.$//')
[ "$license_body" = "$copyright_body" ] ||
  fail "the copyright file does not carry the license:
$(diff <(echo "$license_body") <(echo "$copyright_body"))"

(cd "$build" && cpack -G DEB -B "$scratch/package" > "$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch"/package/*.deb)
packaged=$(dpkg -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | LC_ALL=C sort)
[ "$packaged" = "$expected" ] ||
  fail "packaged files differ:
$(diff <(echo "$expected") <(echo "$packaged"))"

# The changelog's latest entry is this version.
version=$(dpkg-deb -f "$deb" Version)
logged=$(dpkg-deb --fsys-tarfile "$deb" |
  tar -xOf - ./usr/share/doc/zimsuite/changelog.gz | gzip -dc |
  dpkg-parsechangelog -l - -S Version)
[ "$logged" = "$version" ] ||
  fail "changelog's latest version $logged, package version $version"

# Depends from the libraries the programs link, each with its version.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
  grep -Eq "(^|, )${library//+/\\+} \(>= [0-9][^)]*\)" <<< "$depends" ||
    fail "Depends without a versioned $library: $depends"
done

# lintian: no error, no warning. Of the hardening checks only the
# fortify one may show (as information): fortified calls are there, as the
# __*_chk symbols show, but reads into buffers of a size unknown to the
# compiler cannot be checked, and lintian counts those.
tags=$(lintian --info --display-level '>=info' "$deb" 2>/dev/null | grep -v '^N:' || true)
bad=$(echo "$tags" | grep -E '^[EW]: |hardening-no-(relro|bindnow|pie|stackprotector)' || true)
[ -z "$bad" ] || fail "lintian:
$bad"
for program in "${programs[@]}"; do
  symbols=$(readelf --wide --dyn-syms "$build/bin/$program")
  grep -q ' __[a-z]*_chk@' <<< "$symbols" ||
    fail "$program has no fortified call"
done
echo "a plain build installs and packages the same files; lintian is clean"
