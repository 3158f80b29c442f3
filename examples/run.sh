#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the five programs, and ZIMCHECK, on the example configuration and
# tells where each output went.
#
#   examples/run.sh BIN_DIR OUT_DIR [CONFIG]
#
# Each program runs in OUT_DIR (its work files are created in the current
# directory). The reorganizers write their new configuration to
# OUT_DIR/NAME.cfg and their console lines to OUT_DIR/NAME.console; the two
# reports go to OUT_DIR/NAME.txt, and so do ZIMCHECK's diagnostics.
set -u
bin=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
config=${3:-$here/app.cfg}
config=$(cd "$(dirname "$config")" && pwd)/$(basename "$config")

status=0
cd "$out"
for program in ZIMAREOR ZIMPREOR ZIMREEXE; do
  env -i "UT-S-DDIN=$config" "UT-S-DDOUT=$out/$program.cfg" \
    "$bin/$program" > "$out/$program.console"
  rc=$?
  [ $rc -eq 0 ] || status=1
  printf '%-8s exit %-2d  new configuration: %s\n' "$program" "$rc" "$out/$program.cfg"
  printf '%-8s          console lines:     %s\n' '' "$out/$program.console"
done
for program in ZIMXREXE ZIMPPATH; do
  env -i "UT-S-DDIN=$config" "$bin/$program" > "$out/$program.txt"
  rc=$?
  [ $rc -eq 0 ] || status=1
  printf '%-8s exit %-2d  report:            %s\n' "$program" "$rc" "$out/$program.txt"
done
# ZIMCHECK tells what the five would refuse, drop or change; its summary
# goes with its diagnostics. Exit code 1 means it found errors.
if [ -x "$bin/ZIMCHECK" ]; then
  (cd "$(dirname "$config")" && "$bin/ZIMCHECK" "$(basename "$config")") \
    > "$out/ZIMCHECK.txt" 2>&1
  rc=$?
  [ $rc -le 1 ] || status=1
  printf '%-8s exit %-2d  diagnostics:       %s\n' ZIMCHECK "$rc" "$out/ZIMCHECK.txt"
fi
exit $status
