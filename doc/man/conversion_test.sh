#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The two conversion commands that the file format's page gives do what it
# says: the one to the tools' form gives lines that end in LF alone, and
# the one back gives a file the programs read as they read the original,
# while the LF-only file itself reads as one long line. The commands are
# taken from the page, so the page shows what is tested.
#
#   doc/man/conversion_test.sh zimsuite.5.in BIN_DIR
set -euo pipefail
page=$1
bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*"; exit 1; }

# A command line of the page with the roff escapes undone.
command_of() {
  grep "^$1 " "$page" | head -n 1 | sed "s/\\\\(aq/'/g; s/\\\\-/-/g; s/\\\\e/\\\\/g"
}
to_cr=$(command_of sed)
to_lf=$(command_of tr)
[ -n "$to_cr" ] && [ -n "$to_lf" ] || fail "the page gives no conversion commands"

cd "$scratch"
cp "$here/../../examples/app.cfg" app.cfg
cp app.cfg new.cfg
sh -c "$to_lf"  # new.cfg -> new.txt
grep -q $'\r' new.txt && fail "CR left after: $to_lf"
grep -q $'\032' new.txt && fail "Ctrl-Z left after: $to_lf"
[ "$(wc -l < new.txt)" -gt 1 ] || fail "no lines after: $to_lf"
cp new.txt unix.cfg
mv app.cfg original.cfg
sh -c "$to_cr"  # unix.cfg -> app.cfg

report() { env -i "UT-S-DDIN=$1" "$bin/ZIMPPATH"; }
[ "$(report app.cfg)" = "$(report original.cfg)" ] ||
  fail "the programs read the converted file otherwise than the original"
[ "$(report unix.cfg)" != "$(report original.cfg)" ] ||
  fail "a file of LF line ends read like the original"
# Converting a file whose lines already end in CR LF changes nothing.
cp original.cfg unix.cfg
sh -c "$to_cr"
[ "$(report app.cfg)" = "$(report original.cfg)" ] ||
  fail "converting a converted file changed what the programs read"
echo "the page's conversion commands convert both ways"
