#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target of an existing fuzz build for SECONDS each, on a
# copy of its corpus, and fails if any target finds a crash, a leak or a
# broken check. Builds nothing: cmake --preset fuzz && cmake --build
# --preset fuzz first.
#
#   fuzz/run.sh SECONDS [WORK_DIR]
#
# WORK_DIR (default: a fresh temporary directory) receives NAME/, the
# grown corpus of each target, NAME.log, and NAME-artifacts/ with the input
# of any finding. FUZZ_JOBS (default 1) targets run at a time; FUZZ_BUILD
# names the build directory (default build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || ! "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh SECONDS [WORK_DIR]" >&2
  exit 2
fi
seconds=$1
work=${2:-$(mktemp -d /tmp/zimfuzz-run.XXXXXX)}
build=${FUZZ_BUILD:-build/fuzz}
jobs=${FUZZ_JOBS:-1}
targets="line_file line_decoder scan_value zimareor zimpreor zimxrexe zimreexe zimppath zimcheck"

mkdir -p "$work"
for name in $targets; do
  if [[ ! -x "$build/fuzz/${name}_fuzz" ]]; then
    echo "fuzz/run.sh: $build/fuzz/${name}_fuzz is not built" >&2
    exit 2
  fi
  mkdir -p "$work/$name" "$work/$name-artifacts"
  cp -n fuzz/corpus/"$name"/* "$work/$name/"
done

run_one() {
  local name=$1
  if "$build/fuzz/${name}_fuzz" -dict=fuzz/config.dict -max_len=32768 \
       -timeout=20 -rss_limit_mb=4096 -max_total_time="$seconds" \
       -print_final_stats=1 -artifact_prefix="$work/$name-artifacts/" \
       "$work/$name" > "$work/$name.log" 2>&1; then
    echo "$name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' \
      "$work/$name.log" | grep -o '[0-9]*$') runs, no finding"
  else
    echo "$name: FINDING, see $work/$name.log and $work/$name-artifacts/"
    tail -n 40 "$work/$name.log"
    return 1
  fi
}
export -f run_one
export build work seconds

echo "fuzzing each target for $seconds s in $work"
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one {}'
