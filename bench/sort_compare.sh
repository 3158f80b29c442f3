#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sort facility next to "LC_ALL=C sort --parallel=1" on the same lines
# (given -S 2G in memory, so that it never spills where ours does not):
#
#   bench/sort_compare.sh [BUILD_TREE]
#
# BUILD_TREE (default build/sort-bench, configured and built here in
# Release with the benchmarks) must hold bin/sort_bench and bin/zim_measure.
# Three cases: 2 million reorganizer-shaped lines in memory; 300 thousand
# with a 4 MB budget that sends them through the work file (the system's
# sort gets -S 4M); 3 million 21-character lines shaped like the cross
# reference's records, the whole line the key, in memory. Each command runs ZIM_SORT_RUNS times (default 5) in a
# scratch directory; the table shows the median wall time and the median
# peak memory, and the outputs are compared byte for byte.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tree=$(realpath "${1:-$root/build/sort-bench}")
runs=${ZIM_SORT_RUNS:-5}

mkdir -p "$tree"
if [[ $# -eq 0 ]]; then
  cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZIM_BENCH=ON -DZIM_TESTS=OFF >/dev/null
  cmake --build "$tree" --target sort_bench zim_measure >/dev/null
fi
bench=$tree/bin/sort_bench
measure=$tree/bin/zim_measure

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bench" generate 2000000 big.txt
"$bench" generate 300000 small.txt
"$bench" generate-refs 3000000 refs.txt

# median of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# time_runs NAME OUTPUT COMMAND...: prints "NAME SECONDS PEAK_KB"
time_runs() {
  local name=$1 output=$2
  shift 2
  local times=() peaks=()
  for ((i = 0; i < runs; i++)); do
    read -r seconds peak code _ < <("$measure" "$output" "$@" 2>/dev/null)
    [[ $code == 0 ]] || { echo "$name failed with exit code $code" >&2; exit 1; }
    times+=("$seconds")
    peaks+=("$peak")
  done
  echo "$name $(printf '%s\n' "${times[@]}" | median)" \
       "$(printf '%s\n' "${peaks[@]}" | median)"
}

report() {
  local ours=$1 theirs=$2
  read -r _ t1 m1 <<<"$ours"
  read -r _ t2 m2 <<<"$theirs"
  printf '%-34s %8s s %9s KB\n' "${ours%% *}" "$t1" "$m1"
  printf '%-34s %8s s %9s KB\n' "${theirs%% *}" "$t2" "$m2"
  awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%-34s %8.2f\n", "time ratio", a / b }'
}

a=$(time_runs "sort_bench/2M/in-memory" big.ours "$bench" sort big.txt /dev/stdout)
b=$(time_runs "sort/2M/-S2G" big.sorted \
      env LC_ALL=C sort --parallel=1 -S 2G big.txt)
cmp -s big.ours big.sorted || { echo "2M outputs differ" >&2; exit 1; }
report "$a" "$b"
echo
a=$(time_runs "sort_bench/300k/ZIMSORT_MEMORY=4M" small.ours \
      env ZIMSORT_MEMORY=4M "$bench" sort small.txt /dev/stdout)
b=$(time_runs "sort/300k/-S4M" small.sorted \
      env LC_ALL=C sort --parallel=1 -S 4M small.txt)
cmp -s small.ours small.sorted || { echo "300k outputs differ" >&2; exit 1; }
report "$a" "$b"
echo
a=$(time_runs "sort_bench/3M-refs/in-memory" refs.ours \
      "$bench" sort-refs refs.txt /dev/stdout)
b=$(time_runs "sort/3M-refs/-S2G" refs.sorted \
      env LC_ALL=C sort --parallel=1 -S 2G refs.txt)
cmp -s refs.ours refs.sorted || { echo "3M-refs outputs differ" >&2; exit 1; }
report "$a" "$b"
